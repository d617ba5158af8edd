// UTF-8 reading for the lexer and the token text form. The source text is
// meant to be valid UTF-8, but the tools read any bytes, so every function
// here is total: malformed input never reads past the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr::front {

inline constexpr char32_t replacement_character = 0xFFFD;

struct DecodedChar {
    char32_t value;      // the scalar value, or U+FFFD for a malformed sequence
    std::size_t length;  // bytes consumed, at least 1 (pos must be inside text)
};

// Decodes the character at `pos`. A malformed sequence (bad lead byte,
// missing continuation, overlong form, surrogate, beyond U+10FFFF) gives
// U+FFFD and a length of 1.
DecodedChar decode_utf8(std::string_view text, std::size_t pos);

// The extent of "one character" at `pos` for an Error token: the lead byte
// and the continuation bytes that follow it, at most as many as the lead byte
// announces, never past the end of the text. At least 1.
std::size_t utf8_char_extent(std::string_view text, std::size_t pos);

// Appends the UTF-8 encoding of a scalar value.
void append_utf8(std::string& out, char32_t c);

}  // namespace vyr::front
