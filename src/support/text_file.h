// Whole-file reading and writing for the toolchain, with paths as UTF-8 text.
//
// Files are always opened in binary mode, so the bytes read are the bytes on
// disk and the bytes written are exactly the text given (no line-end
// translation on Windows). Failures come back with the system's reason as
// text; nothing here ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::support {

// Opens the file at a UTF-8 path with a C stdio mode ("rb", "wb"); null on
// failure with errno set. The platform file converts the path as needed.
std::FILE* open_file(const std::string& path, const char* mode);

// Reads the whole file into `contents`. On failure returns false and sets
// `reason` to the system's description; `contents` is then unspecified. A
// file holding more than `most_bytes` bytes is a failure too, found after
// reading at most one byte more, with the reason `too_large_reason`.
bool read_file(const std::string& path, std::string& contents, std::string& reason,
               std::size_t most_bytes = SIZE_MAX);

// The reason given for a file larger than `most_bytes` ("the file is larger
// than 256 MiB").
std::string too_large_reason(std::size_t most_bytes);

// Creates or empties the file and writes `contents`. On failure returns false
// and sets `reason`.
bool write_file(const std::string& path, std::string_view contents, std::string& reason);
// The same for a text given as pieces, written one after another.
bool write_file(const std::string& path, const std::vector<std::string_view>& pieces,
                std::string& reason);

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no
// truncated or overlong sequences, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace vyr::support
