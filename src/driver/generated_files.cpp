// The check that keeps the build from replacing a file it did not write.
#include "driver/generated_files.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>
#include <system_error>

#include "codegen/c_generator.h"
#include "driver/native_text.h"
#include "support/text_file.h"

namespace vyr::driver {
namespace fs = std::filesystem;
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Only the prelude's length is read, so a large file costs no more.
bool begins_with(const std::string& path, std::string_view prefix) {
    std::unique_ptr<std::FILE, FileCloser> file(support::open_file(path, "rb"));
    if (!file) return false;
    std::string head(prefix.size(), '\0');
    std::size_t got = std::fread(head.data(), 1, head.size(), file.get());
    return got == prefix.size() && head == prefix;
}

const char* advice(GeneratedFile kind) {
    switch (kind) {
        case GeneratedFile::MainC:
            return "move or rename it, or build from another directory";
        case GeneratedFile::MergedC:
            return "move or rename it";
        case GeneratedFile::OutputC:
            return "move or rename it, or name another output file with -o";
    }
    return "move or rename it";
}

}  // namespace

bool written_by_toolchain(const std::string& path) {
    std::error_code error;
    fs::file_status status = fs::status(path_from_text(path), error);
    if (status.type() == fs::file_type::not_found) return true;
    // Reading a pipe or device could block; only a regular file can be ours.
    if (error || status.type() != fs::file_type::regular) return false;
    return begins_with(path, codegen::generated_c_prelude());
}

bool may_replace(const std::string& path, GeneratedFile kind, std::ostream& err) {
    if (written_by_toolchain(path)) return true;
    err << "Will not overwrite " << path << ": it was not written by vyr (" << advice(kind)
        << ")\n";
    return false;
}

}  // namespace vyr::driver
