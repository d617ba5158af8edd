// The C files the toolchain writes outside its cache directory lie among the
// user's own files: the main C file "{stem}.c" in the working directory, the
// merged file "{base}.merged.c" and the single-file road's default output
// "{base}.c" beside the source. A hand-written hello.c beside hello.vyr must
// not be replaced by generated C, so before a build writes any of them the
// entry checks that the file there, if any, is one the toolchain wrote.
//
// The toolchain's mark is the C generator's include prelude: every generated
// C file begins with it, and so does the merged file, whose include lines
// come first in the order of its first input.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vyr::driver {

// Which of the toolchain's files a path is; it decides the advice given.
enum class GeneratedFile : std::uint8_t {
    MainC,    // the project build's main C file, in the working directory
    MergedC,  // the native build's merged translation unit
    OutputC,  // the single-file road's C file at its default path
};

// True when nothing exists at `path`, or a regular file there begins with
// the generated C prelude. Anything else (another file, an empty one, a
// directory, a device) counts as not the toolchain's.
bool written_by_toolchain(const std::string& path);

// True when the build may write `path`. Otherwise prints one line naming
// the file and how to go on to `err` and returns false; the caller then
// stops with exit code 1 before writing or deleting anything.
bool may_replace(const std::string& path, GeneratedFile kind, std::ostream& err);

}  // namespace vyr::driver
