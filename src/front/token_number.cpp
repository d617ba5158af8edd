// The values of number literals. Both conversions are total: no exception,
// no dependence on the locale, a defined value for every text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "front/lexer.h"

namespace vyr::front {

namespace {

constexpr std::string_view type_suffixes[] = {"i8",  "u8",  "i16", "u16",   "i32",
                                              "u32", "i64", "u64", "isize", "usize"};

std::string_view drop_type_suffix(std::string_view text) {
    for (std::string_view suffix : type_suffixes) {
        if (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
            return text.substr(0, text.size() - suffix.size());
        }
    }
    return text;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Unsigned 64-bit hexadecimal; 0 when empty, malformed or wider than 64 bits.
std::uint64_t read_hex(std::string_view digits) {
    if (digits.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d = hex_digit_value(c);
        if (d < 0 || value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return 0;
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    return value;
}

// Signed 64-bit decimal without sign; 0 when malformed or above the maximum.
std::int64_t read_decimal(std::string_view digits) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    if (digits.empty()) return 0;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        int d = c - '0';
        if (value > (max - d) / 10) return 0;
        value = value * 10 + d;
    }
    return value;
}

// True when the digits before the point hold anything but zeros: a value
// that large can only fail to convert by overflowing.
bool has_nonzero_whole_part(std::string_view text) {
    for (char c : text) {
        if (c == '.') return false;
        if (c != '0') return true;
    }
    return false;
}

}  // namespace

std::int64_t int_literal_value(std::string_view text) {
    // Plain decimal digits, nearly every literal, carry no suffix: every
    // suffix holds a letter.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return read_decimal(text);
    }
    if (text.size() >= 3 && text.substr(0, 2) == "0x" && hex_digit_value(text[2]) >= 0) {
        // The same 64 bits taken as signed: 0xffffffffffffffff is -1.
        return static_cast<std::int64_t>(read_hex(drop_type_suffix(text.substr(2))));
    }
    return read_decimal(drop_type_suffix(text));
}

double float_literal_value(std::string_view text) {
    double value = 0.0;
    auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves `value` unchanged here: beyond the largest double
        // the correctly rounded result is inf, below the smallest one it is 0.
        return has_nonzero_whole_part(text) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc()) return 0.0;
    return value;
}

}  // namespace vyr::front
