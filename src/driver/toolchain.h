// The program entry of the toolchain and its two build roads: the project
// build first, the single-file pipeline only when it fails; both end in the
// native build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyr::driver {

// Runs the toolchain on the arguments (UTF-8, without the program name) and
// returns the exit code: 0 at the end of a road, 1 for an unreadable source
// or a failed compilation, 2 for a command-line error, 101 when a C file
// cannot be written, or the built program's own non-zero code. Some failures
// deeper in the roads end the process directly with the same codes.
int toolchain_main(const std::vector<std::string>& arguments);

// True when the source is a module without an entry function: after leading
// white space it begins with "module " and it holds no "fn main" anywhere.
bool is_module_without_main(std::string_view source);

// A path that begins with "-" gets "./" in front, so that no child process
// (GCC, the built program) can take it for an option.
std::string child_safe_path(const std::string& path);

}  // namespace vyr::driver
