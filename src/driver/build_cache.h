// The build cache in ".vyr_cache": file fingerprints, the names of the cache
// files, and the marker that says for which sources a module C file was
// written.
//
//   .vyr_cache/{stem}.hash   the program's fingerprint (main file, then every
//                            module in load order, then the toolchain's
//                            identity), no line end
//   .vyr_cache/{m}.c         a module's C translation (m: the module name
//                            with "." replaced by "_")
//   .vyr_cache/{m}.hash      the marker: the module's own fingerprint and the
//                            program fingerprint it was written for
//   {stem}.c                 the main program's C file, in the working directory
//
// A build reuses the C files only when the program fingerprint matches, the
// main C file exists and every module C file exists with a marker written
// for this program: another program built in the same directory may have
// replaced a module C file of the same name.
#pragma once

#include <string>
#include <string_view>

namespace vyr::driver {

// The fingerprint of a file's bytes: h starts at the file's size and takes
// h * 31 + b for every byte b (modulo 2^64), written as 16 lower-case hex
// digits. Empty when the file cannot be opened or its size read.
std::string fingerprint_file(const std::string& path);
// The same fingerprint of bytes already in memory (the file's whole text).
std::string fingerprint_text(std::string_view text);

// The running toolchain's identity: its executable's size and modification
// time. A rebuilt or replaced toolchain gets another identity, so C written
// by an older toolchain is not reused. Empty when the executable is unknown.
std::string toolchain_identity();

// True for the built-in module names io, fs, db, env, vec, map, math, json,
// http, core, arena, async, string, process, concurrency, collections, with
// or without "std." in front. Such modules get no C file.
bool is_builtin_module(const std::string& name);

// The cache's file names for a main source path, relative to the working
// directory.
struct CachePaths {
    std::string stem;       // the source file's name up to its last "."
    std::string main_c;     // "{stem}.c"
    std::string main_hash;  // ".vyr_cache/{stem}.hash"
};
CachePaths cache_paths(const std::string& source_path);

// A module's C file and marker in the cache.
std::string module_c_file(const std::string& module_name);
std::string module_marker_file(const std::string& module_name);

// The cache directory's name.
inline constexpr const char* kCacheDirectory = ".vyr_cache";

// The marker text of a module C file written from a module with fingerprint
// `module_fingerprint` for the program fingerprint `program_fingerprint`.
std::string module_marker(const std::string& module_fingerprint,
                          const std::string& program_fingerprint);

}  // namespace vyr::driver
