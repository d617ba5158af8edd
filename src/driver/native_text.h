// Text helpers of the native build: lossy UTF-8, trimming, path <-> text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vyr::driver {

// Valid UTF-8 with every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// text without its trailing Unicode white space; text must be valid UTF-8.
std::string_view trim_end_whitespace(std::string_view text);

// text without its leading Unicode white space; an invalid sequence stops
// the trim.
std::string_view trim_start_whitespace(std::string_view text);

// text without Unicode white space at either end.
std::string_view trim_whitespace(std::string_view text);

// A path as UTF-8 text, invalid parts replaced.
std::string text_from_path(const std::filesystem::path& path);

// A UTF-8 text as a path.
std::filesystem::path path_from_text(const std::string& text);

}  // namespace vyr::driver
