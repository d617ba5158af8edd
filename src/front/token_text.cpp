// The text form of a token: kind name, and for payload kinds the payload in
// parentheses, written the way messages and vyr-dump show it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "front/token.h"
#include "front/token_utf8.h"
#include "front/unicode_tables.h"

namespace vyr::front {

namespace {

// Which quote character is escaped: the one that delimits the payload.
enum class Quote { Double, Single };

// A character with a fixed escape that doesn't depend on the surrounding quotes. The quote
// characters are left to write_escaped_char for that reason.
struct SimpleEscape {
    char32_t c;
    const char* text;
};

constexpr SimpleEscape simple_escapes[] = {
    {U'\0', "\\0"}, {U'\t', "\\t"}, {U'\n', "\\n"}, {U'\r', "\\r"}, {U'\\', "\\\\"},
};

void write_hex_escape(std::string& out, char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
    out += buf;
}

// The table is searched first because later tests would treat its entries differently: a tab would
// come out as a hex escape, and a backslash, being printable, would stay single and make the text
// ambiguous.
void write_escaped_char(std::string& out, char32_t c, Quote quote) {
    for (const auto& e : simple_escapes) {
        if (e.c == c) {
            out += e.text;
            return;
        }
    }
    // Only the delimiting quote needs a backslash: an apostrophe stays bare in a double-quoted
    // text and becomes \' in a character literal.
    if ((c == U'"' && quote == Quote::Double) || (c == U'\'' && quote == Quote::Single)) {
        out += '\\';
        out += static_cast<char>(c);
    } else if (unicode::is_grapheme_extend(c) || !unicode::is_printable(c)) {
        // Grapheme extenders such as combining accents are escaped even when printable, since they
        // would otherwise merge on screen with the character or quote before them.
        write_hex_escape(out, c);
    } else {
        append_utf8(out, c);
    }
}

// Splits the shortest round-tripping digits of a positive finite value into
// its significant digits and decimal exponent: value = d.ddd * 10^exponent.
void shortest_digits(double value, std::string& digits, int& exponent) {
    char buf[64];
    // Without a precision argument to_chars writes the fewest digits that read back as the same
    // double: 1500.0 gives "1.5e+03". That form takes at most 24 characters.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view text(buf, ec == std::errc() ? end - buf : 0);
    std::size_t e = text.find('e');
    // Dropping the point leaves the bare digits, "15" for "1.5e+03". They are appended, so the
    // caller passes an empty string.
    for (char ch : text.substr(0, e)) {
        if (ch != '.') digits += ch;
    }
    exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = text.substr(e + 1);
        // from_chars accepts a minus sign but no plus, so "+03" would fail to parse and leave the
        // exponent at 0.
        if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
        std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    }
}

// Positional layout with at least one digit after the point.
std::string positional(const std::string& digits, int exponent) {
    const int count = static_cast<int>(digits.size());
    // Digits "15" with exponent -3 get two zeros after the point: "0.0015".
    if (exponent < 0) return "0." + std::string(-exponent - 1, '0') + digits;
    // The whole part takes exponent + 1 digits, padded with zeros when there are fewer. "1234"
    // with exponent 1 gives "12.34"; "15" with exponent 3 gives "1500.0".
    std::string whole = digits.substr(0, std::min(count, exponent + 1));
    whole.append(std::max(0, exponent + 1 - count), '0');
    std::string fraction = count > exponent + 1 ? digits.substr(exponent + 1) : "0";
    return whole + "." + fraction;
}

// Scientific layout: "1e16", "1.5e-7" (point only with more than one digit).
std::string scientific(const std::string& digits, int exponent) {
    std::string out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    // to_string writes neither a plus sign nor leading zeros, so the "e-05" of to_chars ends up as
    // "e-5".
    return out + "e" + std::to_string(exponent);
}

}  // namespace

void write_quoted_text(std::string& out, std::string_view utf8) {
    out += '"';
    for (std::size_t pos = 0; pos < utf8.size();) {
        DecodedChar d = decode_utf8(utf8, pos);
        write_escaped_char(out, d.value, Quote::Double);
        // The length is at least 1 even for malformed bytes, so the loop always advances; each
        // such byte shows as U+FFFD.
        pos += d.length;
    }
    out += '"';
}

void write_quoted_char(std::string& out, char32_t c) {
    out += '\'';
    write_escaped_char(out, c, Quote::Single);
    out += '\'';
}

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // prints as "-0.0".
    std::string sign = std::signbit(value) ? "-" : "";
    double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) return sign + "inf";
    // Zero lies below the positional range and would otherwise be laid out as "0e0".
    if (magnitude == 0.0) return sign + "0.0";
    std::string digits;
    int exponent = 0;
    shortest_digits(magnitude, digits, exponent);
    // The lower limit is included and the upper one is not: 0.0001 stays positional, while 1e16
    // turns scientific.
    bool plain = magnitude >= 1e-4 && magnitude < 1e16;
    return sign + (plain ? positional(digits, exponent) : scientific(digits, exponent));
}

void write_text_form(std::string& out, const Token& token) {
    out += token_kind_name(token.kind);
    if (!token_has_payload(token.kind)) return;
    out += '(';
    switch (token.kind) {
        case TokenKind::Ident:
        case TokenKind::StringLit:
        case TokenKind::RawStringLit:
            write_quoted_text(out, token.text);
            break;
        case TokenKind::IntLit:
            out += std::to_string(token.int_value);
            break;
        case TokenKind::FloatLit:
            out += float_text(token.float_value);
            break;
        case TokenKind::ByteLit:
            // to_string takes the byte as an integer, so the byte of 'A' prints as 65, not as a
            // letter.
            out += std::to_string(token.byte_value);
            break;
        case TokenKind::CharLit:
            write_quoted_char(out, token.char_value);
            break;
        default:
            break;
    }
    out += ')';
}

std::string token_text_form(const Token& token) {
    std::string out;
    write_text_form(out, token);
    return out;
}

std::string debug_text(const std::optional<Token>& token) {
    if (!token) return "None";
    return "Some(" + token_text_form(*token) + ")";
}

}  // namespace vyr::front
