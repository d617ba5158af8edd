// Reading a source file (the main file or an imported module's) into memory.
//
// Only a regular file is read, and only up to `most_source_bytes`: a device
// (/dev/zero) would be read until memory runs out and a pipe would block the
// build, so both are refused before they are opened, and a file that grows
// past the limit while it is read is refused once the limit is passed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vyr::driver {

// The largest source file read: 256 MiB, far beyond any hand-written program
// and small enough that its text and syntax tree fit in memory.
constexpr std::size_t most_source_bytes = std::size_t{256} << 20;

// Whether `path` may be opened as a source: a device, a pipe or a regular
// file larger than `most_source_bytes` is refused (false, with the reason);
// a regular file within the limit or a directory (which fails with the
// system's own reason when read) is not.
bool may_open_source(const std::filesystem::path& path, std::string& reason);

// Reads a source file whole as UTF-8 text; false with the reason otherwise.
bool read_source_text(const std::filesystem::path& path, std::string& text, std::string& reason);

}  // namespace vyr::driver
