// vyr-dump c: the C file of a program as the single-file build writes it
// (parse, type check, generic instances, arenas, C generation), printed to
// standard output. The C goes through a scratch file that is removed.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "commands.h"
#include "driver/pipeline.h"

namespace vyr::dump {

int dump_c(const std::string& path, const std::string& source) {
    std::random_device random;
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("vyr-dump-" + std::to_string(random()) + ".c"))
            .string();
    driver::PipelineResult result = driver::compile_single_file(source, path, scratch);
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    if (!result.success) return 1;
    std::fwrite(result.c_text.data(), 1, result.c_text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace vyr::dump
