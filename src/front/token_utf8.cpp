/*
 * Converts between UTF-8 bytes and code points and measures how many bytes belong to one
 * character. Decoding and measuring both start from the length the lead byte announces, then check
 * the bytes that follow; decoding also rejects values that the form must not encode. No state is
 * kept: callers hold the position, which must lie inside the text, and advance it by the returned
 * length.
 */
#include "front/token_utf8.h"

#include <string>

namespace vyr::front {

namespace {

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The sequence length a lead byte announces; 1 for ASCII and for bytes that
// cannot start a sequence.
std::size_t announced_length(unsigned char lead) {
    // C0 and C1 are left out because they could only start overlong forms, and F5 upwards because
    // they would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// The smallest value each sequence length may encode (rejects overlong forms).
constexpr char32_t min_value[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
    const DecodedChar bad{replacement_character, 1};
    auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = announced_length(lead);
    // ASCII has already returned, so a length of 1 here means a byte that can't lead. The size
    // test keeps the loop below inside the text.
    if (length == 1 || text.size() - pos < length) return bad;
    // The shift leaves just the lead byte's value bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3
    // and 4.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        auto b = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(b)) return bad;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < min_value[length] || surrogate || value > 0x10FFFF) return bad;
    return {value, length};
}

// Values aren't checked, so this can differ from decode_utf8: E2 82 at the end of the text has
// extent 2 but decodes as one bad byte.
std::size_t utf8_char_extent(std::string_view text, std::size_t pos) {
    std::size_t length = announced_length(static_cast<unsigned char>(text[pos]));
    std::size_t end = pos + 1;
    while (end < text.size() && end - pos < length &&
           is_continuation(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return end - pos;
}

// The value isn't validated; the caller must pass a scalar value. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace vyr::front
