// Native build: merges the C files of a build into one translation unit,
// finds the runtime root and GCC, compiles, and for run/test starts the
// program and relays its output and exit code.
//
// Platform differences (executable suffix, GCC locations, flags) are data in
// NativePlatform; host_native_platform() is the one place that picks them.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/process.h"

namespace vyr::driver {

struct NativePlatform {
    std::string executable_suffix;                 // ".exe" on Windows, "" on Linux
    char path_separator;                           // '\\' or '/'
    char path_list_separator;                      // ';' or ':'
    std::vector<std::string> gcc_locations;        // fixed places tried before "gcc"
    std::vector<std::string> link_flags;           // after the runtime arguments
    std::string runtime_platform_prefix;           // "win32_" or "posix_": runtime/platform files
    std::vector<std::string> text_link_flags;      // what the window layer's text needs, last
    std::vector<std::string> window_link_flags;    // what its windows need besides, last
    std::vector<std::string> text_source_flags;    // compiling the text from runtime sources
    std::vector<std::string> window_source_flags;  // compiling the windows from runtime sources
};

// What of the window layer a program calls: its text (fonts, measuring, drawing, icons,
// widgets) and its windows (creating, pumping, presenting). A window brings text along.
struct WindowLayerUse {
    bool text = false;
    bool windows = false;
};

const NativePlatform& windows_native_platform();
const NativePlatform& linux_native_platform();
const NativePlatform& host_native_platform();

// Gives the memory the allocator holds free back to the system where the
// platform's allocator can (a streamed build frees most of what it used
// before the native build reads the C file); elsewhere does nothing.
void return_free_memory();

// Names derived from the base path.
struct NativeNames {
    std::string executable;  // the program GCC writes
    std::string gcc_output;  // the argument after "-o" (GCC may add the suffix)
    std::string merged_c;    // the merged translation unit, never a build's own C file
    std::string main_c;      // the project build's main C file: the source's stem + ".c"
};

// input_path is the source path as given; when the executable would have
// its name (a source without ".vyr" on Linux), ".out" is added.
NativeNames native_names(const NativePlatform& platform, const std::string& base_path,
                         const std::string& input_path);

// Candidate runtime roots in search order: the executable's directory, its
// parent and grandparent (as far as they exist), then the current directory
// and current/vyr-bootstrap. Either input may be unknown.
std::vector<std::filesystem::path> runtime_root_candidates(
    const std::optional<std::filesystem::path>& executable,
    const std::optional<std::filesystem::path>& current_directory);

// The root decided by the first candidate with a marker, else nullopt.
std::optional<std::filesystem::path> find_runtime_root(
    const std::vector<std::filesystem::path>& candidates);

// The 14 runtime sources joined to the root, in table order.
std::vector<std::string> runtime_source_paths(const std::string& root);

// The runtime's further sources that a build from sources needs beside the
// table of runtime_source_paths: every other runtime/*.c and the platform's
// runtime/platform/<prefix>*.c files, each group in name order.
std::vector<std::string> runtime_support_source_paths(const NativePlatform& platform,
                                                      const std::string& root);

// True when C file a is to come before b: module files in name order, the
// main program's C file (main_c, compared as a path) last.
bool c_file_order_less(const std::string& main_c, const std::string& a, const std::string& b);

// A stable sort under c_file_order_less.
std::vector<std::string> order_c_files(std::vector<std::string> paths, const std::string& main_c);

// Merges C texts: every distinct line beginning with "#include" once, in
// first-seen order, then all other lines; CR LF becomes LF.
std::string merge_c_texts(const std::vector<std::string>& texts);
// The same over texts held elsewhere.
std::string merge_c_text_views(const std::vector<std::string_view>& texts);
// The merged text as pieces of `texts` (and line feeds), in order.
std::vector<std::string_view> merged_c_pieces(const std::vector<std::string_view>& texts);

// The GCC program: the first fixed location that exists, else "gcc".
std::string find_gcc(const NativePlatform& platform);

// GCC's argument list (not including the program). Probes the file system
// for the runtime archive and sources under root. What the program uses of
// the window layer adds the platform's libraries for it at the end, and, when
// the runtime is compiled from its sources, the flags that build those parts
// for real (otherwise they compile without the libraries and do nothing).
std::vector<std::string> gcc_arguments(const NativePlatform& platform, const std::string& root,
                                       const std::string& gcc_output, const std::string& merged_c,
                                       WindowLayerUse use = {});

// True when the C text calls the window layer's text (measuring, drawing, icons, fonts or the
// widgets that draw text): the program then links the platform's text_link_flags too, and a
// program without text builds where those libraries are missing.
bool uses_window_text(std::string_view c_text);

// True when the C text calls the functions that create, pump, present, title or destroy a
// window: the program then links the platform's window_link_flags (and the text's), and a
// program without windows builds where those libraries are missing.
bool uses_windows(std::string_view c_text);

// Both of the above; windows count as text too.
WindowLayerUse window_layer_use(std::string_view c_text);

// The PATH change for a GCC at a fixed location: "{bin};{parent}\lib;{PATH}".
// nullopt for the bare name, whose environment is passed on unchanged.
std::optional<EnvironmentChange> gcc_environment(const NativePlatform& platform,
                                                 const std::string& gcc,
                                                 const std::optional<std::string>& path_value);

struct NativeBuildRequest {
    std::string base_path;
    std::string input_path;
    std::vector<std::string> c_file_paths;
    bool run = false;
    // Texts of some of those files that the caller already holds, by the same
    // path: they are used as read from the file and not read again.
    std::map<std::string, std::string> c_texts;
};

// The whole native build with the host's platform, writing the toolchain's
// messages to out and err. Returns 0 when the road goes on, otherwise the
// exit code the toolchain ends with.
int run_native_build(const NativeBuildRequest& request, std::ostream& out, std::ostream& err);

// The entry's call: returns after a successful build (and run with exit code
// 0); every failure ends the process with its exit code. input_path is the
// source path as given on the command line (see native_names).
void build_native_executable(const std::string& base_path,
                             const std::vector<std::string>& c_file_paths, bool run,
                             const std::string& input_path);

}  // namespace vyr::driver
