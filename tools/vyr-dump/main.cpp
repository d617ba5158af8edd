// vyr-dump: prints the toolchain's inner values for tests and debugging.
// Usage: vyr-dump <command> FILE. A new command is one row in `commands`.
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"

namespace {

struct Command {
    std::string_view name;
    const char* summary;
    int (*run)(const std::string& path, const std::string& source);
};

constexpr Command commands[] = {
    {"tokens", "one token per line: START END TEXTFORM", vyr::dump::dump_tokens},
    {"ast", "the syntax tree as an S-expression; parse errors on stderr", vyr::dump::dump_ast},
    {"c", "the generated C file; build errors on stderr", vyr::dump::dump_c},
    {"lint", "the match lint's warnings", vyr::dump::dump_lint},
    {"project", "the C files of a program and its modules; build errors on stderr",
     vyr::dump::dump_project},
};

int usage() {
    std::fputs("usage: vyr-dump <command> FILE\ncommands:\n", stderr);
    for (const auto& c : commands) {
        std::fprintf(stderr, "  %-8.*s %s\n", static_cast<int>(c.name.size()), c.name.data(),
                     c.summary);
    }
    return 2;
}

// The whole file as bytes, unchanged (no line-ending conversion). Fails for
// a missing file, a directory or a read error.
bool read_file(const char* path, std::string& out) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    for (const auto& c : commands) {
        if (c.name != argv[1]) continue;
        std::string source;
        if (!read_file(argv[2], source)) {
            std::fprintf(stderr, "vyr-dump: cannot read %s\n", argv[2]);
            return 2;
        }
        return c.run(argv[2], source);
    }
    std::fprintf(stderr, "vyr-dump: unknown command '%s'\n", argv[1]);
    return usage();
}
