// vyr-dump ast: the syntax tree of a file, as the dump format prints it.
// Parse errors are reported exactly as the toolchain reports them, to
// standard error, and make the exit code 1.
#include <cstdio>
#include <string>

#include "commands.h"
#include "front/ast_dump.h"
#include "front/parser.h"

namespace vyr::dump {

int dump_ast(const std::string& path, const std::string& source) {
    front::ParseDiagnostics diagnostics;
    diagnostics.add_file(path, source);
    const std::string& text = diagnostics.file(diagnostics.current_file()).text;
    front::Parser parser(text, diagnostics);
    std::vector<front::Item> items = parser.parse_program();
    std::string out = front::dump_items(items);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) return 1;
    return parser.had_error ? 1 : 0;
}

}  // namespace vyr::dump
