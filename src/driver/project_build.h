// The project build: the toolchain's first road for every command that
// compiles a file. It reads and parses the main source, loads every module
// it imports, fills the declaration table, type-checks the main program and
// every module, and then either reuses the C files of an earlier build (the
// build cache, build_cache.h) or writes one C file per imported module into
// ".vyr_cache" and "{stem}.c" for the main program. In C, a module's items
// carry its name (sema/module_names.h), and every file declares the types
// and functions of every module, so the files compile in any order and any
// import graph.
//
// On failure (an unreadable or unparsable main file, a type error) it prints
// its findings and reports success false; the entry then falls back on the
// single-file pipeline. A failure leaves no file behind.
#pragma once

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::driver {

struct ProjectBuildResult {
    // The C files to compile, by path relative to the working directory: the
    // main C file with its text, or with the empty text when the streamed
    // road wrote it (see `stream`), each module C file with the empty text;
    // an empty text is read from the file. Empty when success is false.
    std::map<std::string, std::string> c_files;
    bool success = false;
    bool has_main = false;  // the main file holds a main function to start from
    bool streamed = false;  // built by the streamed road (see ProjectBuildSettings::stream)
    // Why a failed build failed, for an entry that goes on to the
    // single-file road and must not report the same error twice: the main
    // file's parse errors (already printed), or the type checker's message.
    bool parse_failed = false;
    std::optional<std::string> type_error;
    front::SourcePos type_error_pos;  // where in the main file `type_error` lies
    // A module failed its type check: the build printed "Type error in
    // {module path}: {message}"; the main file alone cannot mend that.
    bool module_type_error = false;
    // The program has modules with C of their own: the main file alone,
    // which the single-file road compiles, is not the whole program.
    bool has_module_files = false;
};

struct ProjectBuildSettings {
    // Relative paths (the source path, ".vyr_cache", the main C file) are
    // taken from here; empty means the process's current directory.
    std::filesystem::path working_directory;
    // The module loader's search roots before the source's own directory is
    // put in front; nullopt gives the roots of the working directory.
    std::optional<std::vector<std::filesystem::path>> roots;
    // The toolchain identity mixed into the cache's fingerprint; nullopt
    // takes the running toolchain's (toolchain_identity in build_cache.h).
    std::optional<std::string> toolchain_identity;
    // The main source's text when the caller has read the file whole and
    // found it valid UTF-8 (the command line has): it is then not read again.
    // The file must still be one the build may open (a regular file).
    const std::string* source_text = nullptr;
    // False leaves a successful build's syntax tree and tables allocated when
    // it returns, for a process that ends soon after: the system takes the
    // memory back at once, where freeing it would visit every node. Only the
    // toolchain's entry clears it. Builds with AddressSanitizer free it all
    // regardless, so their leak check still covers the tree.
    bool free_program = true;
    // True builds a program without imports or modules one function body
    // at a time (the streamed road), keeping its peak memory near the size
    // of its signatures rather than of its whole syntax tree; it writes the
    // same files and reports as the whole-tree road, which false forces.
    bool stream = true;
    // False leaves "Type error in {}: {}" to the caller, which has the
    // message in the result's `type_error`.
    bool print_type_error = true;
    std::ostream* out = &std::cout;  // "Type error in {}: {}"
    std::ostream* err = &std::cerr;  // failures, warnings, parse errors
};

// Builds the program whose main source is `source_path` (the text the command
// line holds), in the current directory. Ends the process only where the C
// generator does (a C file that cannot be written).
ProjectBuildResult build_project(const std::string& source_path);
ProjectBuildResult build_project(const std::string& source_path,
                                 const ProjectBuildSettings& settings);

}  // namespace vyr::driver
