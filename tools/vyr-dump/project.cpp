// vyr-dump project: the C files the project build writes for a program and
// its modules (the build cache's module files in name order, then the main
// C file), each after a line naming it. Run in the program's folder; the
// build's files stay there. The build's errors on standard error, exit 1.
#include <cstdio>
#include <string>

#include "commands.h"
#include "driver/build_cache.h"
#include "driver/native_build.h"
#include "driver/project_build.h"
#include "support/text_file.h"

namespace vyr::dump {

int dump_project(const std::string& path, const std::string&) {
    driver::ProjectBuildSettings settings;
    settings.stream = false;
    const driver::ProjectBuildResult result = driver::build_project(path, settings);
    if (!result.success) return 1;
    std::vector<std::string> files;
    for (const auto& [file, text] : result.c_files) files.push_back(file);
    for (const std::string& file : driver::order_c_files(files, driver::cache_paths(path).main_c)) {
        std::string text, reason;
        if (!support::read_file(file, text, reason)) return 1;
        std::printf("// ---- %s\n%s", file.c_str(), text.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace vyr::dump
