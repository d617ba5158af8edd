/*
 * Turns raw bytes into valid UTF-8, trims Unicode white space and converts between paths and text.
 * One check that measures a UTF-8 sequence carries most of it: the lossy conversion copies what
 * the check accepts, and the start trim stops at what it rejects. The end trim decodes backwards
 * without that check, so it relies on valid input. The trims return views into the caller's text,
 * which must outlive them.
 */
#include "driver/native_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vyr::driver {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at bytes[i], or 0 when it is invalid.
size_t valid_sequence_length(std::string_view bytes, size_t i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    // 80 to BF are continuation bytes, and C0 and C1 could only begin overlong forms of ASCII, so
    // these leads give 0.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // The size test has to come before the reads below, or a sequence cut off at the end would be
    // read past the view.
    if (length == 0 || lead > 0xF4 || i + length > bytes.size()) return 0;
    // The second byte carries the limits against overlongs, surrogates and > U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Unicode White_Space code points above ASCII.
constexpr std::array<uint32_t, 19> kWideSpaces = {
    0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
    0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(uint32_t code) {
    if (code == ' ' || (code >= 0x09 && code <= 0x0D)) return true;
    return std::find(kWideSpaces.begin(), kWideSpaces.end(), code) != kWideSpaces.end();
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    // Only a starting size: a replaced byte grows to three, so the text can become longer than the
    // input.
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t length = valid_sequence_length(bytes, i);
        if (length == 0) {
            text += kReplacement;
            // Skips one byte, not the length the lead promised, so a good character after a broken
            // lead survives: E2 41 becomes U+FFFD and then "A".
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

std::string_view trim_end_whitespace(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        // Step back to the start of the last code point.
        size_t start = end - 1;
        while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        uint32_t code = static_cast<uint8_t>(text[start]);
        size_t length = end - start;
        if (length > 1) {
            // The lead of an n-byte sequence starts with n + 1 marker bits, which are cleared
            // here. For E3 80 80 the mask is 0xFF >> 4 = 0x0F, which leaves 3, and two shifts by
            // six give 0x3000, a wide space.
            code &= 0xFFu >> (length + 1);
            for (size_t k = start + 1; k < end; ++k) {
                code = (code << 6) | (static_cast<uint8_t>(text[k]) & 0x3F);
            }
        }
        if (!is_white_space(code)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim_start_whitespace(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t length = valid_sequence_length(text, start);
        // A length of 0 would never advance start, so the loop has to end here.
        if (length == 0) break;
        uint32_t code = static_cast<uint8_t>(text[start]);
        if (length > 1) {
            code &= 0xFFu >> (length + 1);
            for (size_t k = start + 1; k < start + length; ++k) {
                code = (code << 6) | (static_cast<uint8_t>(text[k]) & 0x3F);
            }
        }
        if (!is_white_space(code)) break;
        start += length;
    }
    return text.substr(start);
}

std::string_view trim_whitespace(std::string_view text) {
    return trim_end_whitespace(trim_start_whitespace(text));
}

std::string text_from_path(const std::filesystem::path& path) {
    try {
        // On POSIX the name's bytes come through unchecked, so they still need the lossy
        // conversion.
        std::u8string text = path.u8string();
        return lossy_utf8(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } catch (const std::exception&) {
        // A Windows name with an unpaired surrogate cannot be converted.
        return lossy_utf8(path.string());
    }
}

// The char8_t string makes the path constructor read UTF-8; on Windows a plain std::string would
// be read in the active code page.
std::filesystem::path path_from_text(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace vyr::driver
