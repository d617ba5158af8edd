// The text form of tokens: escapes, Unicode classes and the float layout.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "front/token.h"

namespace vyr::front {
namespace {

// A row for the tests that build whole tokens; the expected text covers the kind name as well as
// the payload in its parentheses.
struct TextCase {
    Token token;
    const char* expected;
};

// A token without a payload prints its kind name alone. The smallest 64-bit integer is included
// because it has no positive counterpart, so a printer that negates first would overflow. A raw
// string's payload is escaped on output just like an ordinary one.
TEST(TokenTextForm, KindsAndSimplePayloads) {
    const TextCase cases[] = {
        {Token(TokenKind::Comma), "Comma"},
        {Token(TokenKind::PathSep), "PathSep"},
        {Token(TokenKind::SelfKw), "SelfKw"},
        {Token(TokenKind::DotDotEq), "DotDotEq"},
        {Token(TokenKind::Error), "Error"},
        {Token::ident("count"), "Ident(\"count\")"},
        {Token::int_lit(42), "IntLit(42)"},
        {Token::int_lit(-1), "IntLit(-1)"},
        {Token::int_lit(std::numeric_limits<std::int64_t>::min()), "IntLit(-9223372036854775808)"},
        {Token::byte_lit(65), "ByteLit(65)"},
        {Token::byte_lit(255), "ByteLit(255)"},
        {Token::raw_string_lit("a\"b"), "RawStringLit(\"a\\\"b\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(token_text_form(c.token), c.expected);
}

TEST(TokenTextForm, StringPayloadEscapes) {
    struct Case {
        // A C string ends at its first NUL, so a payload containing one cannot be a row here and
        // has its own test.
        const char* payload;
        const char* expected;
    };
    const Case cases[] = {
        {"a\\nb", R"(StringLit("a\\nb"))"},  // an undecoded escape keeps its backslash
        {"a\nb", R"(StringLit("a\nb"))"},    // a raw line break
        {"\t\r", R"(StringLit("\t\r"))"},
        {"say \"hi\"", R"(StringLit("say \"hi\""))"},
        {"it's", R"(StringLit("it's"))"},                // the single quote stays
        {"x y", R"(StringLit("x y"))"},                  // space is printable
        {"\x1b[0m", R"(StringLit("\u{1b}[0m"))"},        // control character
        {"\x7f", R"(StringLit("\u{7f}"))"},              // DEL is Cc
        {"\xc2\x85", R"(StringLit("\u{85}"))"},          // NEL is Cc
        {"soft\xc2\xad", R"(StringLit("soft\u{ad}"))"},  // soft hyphen, Cf
        {"\xc2\xa0", R"(StringLit("\u{a0}"))"},          // no-break space, Zs
        {"\xe2\x80\xa8", R"(StringLit("\u{2028}"))"},    // line separator, Zl
        {"\xe2\x80\xa9", R"(StringLit("\u{2029}"))"},    // paragraph separator, Zp
        {"\xe2\x80\x8d", R"(StringLit("\u{200d}"))"},    // zero width joiner
        {"\xee\x80\x80", R"(StringLit("\u{e000}"))"},    // private use, Co
        {"\xcd\xb8", R"(StringLit("\u{378}"))"},         // unassigned, Cn
        {"e\xcc\x80", R"(StringLit("e\u{300}"))"},       // combining grave accent
        {"e\xcc\x81", R"(StringLit("e\u{301}"))"},       // combining acute accent
        {"\xe2\x83\x9d", R"(StringLit("\u{20dd}"))"},    // enclosing circle, Me
        {"caf\xc3\xa9", "StringLit(\"caf\xc3\xa9\")"},   // precomposed letter prints
        {"\xe4\xb8\xad\xe6\x96\x87", "StringLit(\"\xe4\xb8\xad\xe6\x96\x87\")"},  // Chinese
        {"\xf0\x9f\x98\x80", "StringLit(\"\xf0\x9f\x98\x80\")"},                  // emoji
    };
    for (const auto& c : cases) {
        EXPECT_EQ(token_text_form(Token::string_lit(c.payload)), c.expected) << c.payload;
    }
}

TEST(TokenTextForm, NulAndMalformedBytesStayInsideTheText) {
    // The explicit length of 3 carries the NUL and the 'b' into the string; without it the payload
    // would be just "a".
    EXPECT_EQ(token_text_form(Token::string_lit(std::string("a\0b", 3))), R"(StringLit("a\0b"))");
    // A lead byte announcing more bytes than remain: one replacement each.
    EXPECT_EQ(token_text_form(Token::string_lit("\xf0\x9f")),
              "StringLit(\"\xef\xbf\xbd\xef\xbf\xbd\")");
}

// The delimiter decides which quote is escaped: here the single quote gets a backslash and the
// double quote stays, the reverse of string payloads. Values are code points, so 0xE9 comes out as
// the two UTF-8 bytes c3 a9, and 0x10FFFF is the highest one Unicode has.
TEST(TokenTextForm, CharPayload) {
    const TextCase cases[] = {
        {Token::char_lit(U'a'), "CharLit('a')"},
        {Token::char_lit(U'\n'), R"(CharLit('\n'))"},
        {Token::char_lit(U'\0'), R"(CharLit('\0'))"},
        {Token::char_lit(U'\\'), R"(CharLit('\\'))"},
        {Token::char_lit(U'\''), R"(CharLit('\''))"},
        {Token::char_lit(U'"'), R"(CharLit('"'))"},
        {Token::char_lit(0x301), R"(CharLit('\u{301}'))"},
        {Token::char_lit(0xAD), R"(CharLit('\u{ad}'))"},
        {Token::char_lit(0x10FFFF), R"(CharLit('\u{10ffff}'))"},
        {Token::char_lit(0xE9), "CharLit('\xc3\xa9')"},
    };
    for (const auto& c : cases) EXPECT_EQ(token_text_form(c.token), c.expected);
}

// Values from 10^-4 up to but not including 10^16 are written out in full, with ".0" added to
// whole numbers; outside that range an exponent is used and a lone digit gets no ".0".
// 9999999999999998 is the last double below the upper limit. The digits are the fewest that read
// back as the same value, so 0.1 + 0.2 needs 17 of them while 5e-324 needs one.
TEST(TokenTextForm, FloatLayout) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {0.5, "0.5"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.30000000000000004"},
        // the upper boundary of the positional layout: 10^16
        {9999999999999998.0, "9999999999999998.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {1.2345e300, "1.2345e300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        // the lower boundary: 10^-4
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00009999, "9.999e-5"},
        {0.00001, "1e-5"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(float_text(c.value), c.expected) << c.expected;
        // The token form must wrap exactly the same text, so the two functions cannot drift apart
        // in layout.
        EXPECT_EQ(token_text_form(Token::float_lit(c.value)),
                  std::string("FloatLit(") + c.expected + ")");
    }
}

// These forms appear in parser messages such as "Expected Gt, got Some(Ident("x"))", where None
// stands for the end of input.
TEST(TokenDebugText, OptionalToken) {
    EXPECT_EQ(debug_text(std::optional<Token>()), "None");
    EXPECT_EQ(debug_text(std::optional<Token>(Token(TokenKind::Comma))), "Some(Comma)");
    EXPECT_EQ(debug_text(std::optional<Token>(Token::ident("x"))), "Some(Ident(\"x\"))");
    EXPECT_EQ(debug_text(TokenKind::RParen), "RParen");
}

// Pins the numeric values at the borders between groups: Type at 42 is directly followed by LParen
// at 43. A kind inserted in the middle shifts those after it and fails here.
TEST(TokenKinds, NumbersNamesAndKeywords) {
    EXPECT_EQ(static_cast<int>(TokenKind::Ident), 0);
    EXPECT_EQ(static_cast<int>(TokenKind::True), 7);
    EXPECT_EQ(static_cast<int>(TokenKind::Type), 42);
    EXPECT_EQ(static_cast<int>(TokenKind::LParen), 43);
    EXPECT_EQ(static_cast<int>(TokenKind::At), 84);
    EXPECT_EQ(static_cast<int>(TokenKind::Error), 85);
    EXPECT_STREQ(token_kind_name(TokenKind::SelfType), "SelfType");
    EXPECT_STREQ(token_spelling(TokenKind::DotDotEq), "..=");
    // Only the case of the first letter separates these two words, and they are different kinds.
    EXPECT_EQ(keyword_kind("Self"), TokenKind::SelfType);
    EXPECT_EQ(keyword_kind("self"), TokenKind::SelfKw);
    EXPECT_EQ(keyword_kind("module"), TokenKind::Module);
    EXPECT_EQ(keyword_kind("type"), TokenKind::Type);
    // Lookup is case-sensitive and needs the whole word: "mod" is not taken for "module", and the
    // underscore and the empty string find nothing.
    for (const char* word : {"mod", "Fn", "TRUE", "True", "fnord", "self_x", "_", ""}) {
        EXPECT_FALSE(keyword_kind(word).has_value()) << word;
    }
}

// Keywords are found by their first eight bytes and their length: every
// keyword must come back as itself, and a word that only begins like one (or
// carries a NUL after it) must not.
TEST(TokenKinds, EveryKeywordAndNearMisses) {
    // Walks the kinds by number, which relies on their values running from 0 to the count without
    // a gap.
    for (int k = 0; k < token_kind_count; ++k) {
        const auto kind = static_cast<TokenKind>(k);
        const std::string spelling = token_spelling(kind);
        // Passes over kinds with no spelling and those spelled with punctuation. The cast is
        // needed because isalpha is undefined for a negative char.
        if (spelling.empty() || !std::isalpha(static_cast<unsigned char>(spelling[0]))) continue;
        EXPECT_EQ(keyword_kind(spelling), kind) << spelling;
    }
    // "parallels" and "continues" share their first eight bytes with the eight-letter words
    // "parallel" and "continue", so only the length tells them apart. The explicit lengths on the
    // last two keep their NULs: padded with zeros to eight bytes, "if" and "if" plus a NUL look
    // the same.
    const std::string near_misses[] = {
        "parallels",
        "continue_",
        "continues",
        "parallel1",
        "i",
        "f",
        "ifx",
        "in_",
        "As",
        std::string("if\0", 3),
        std::string("fn\0\0", 4),
    };
    for (const std::string& word : near_misses) {
        EXPECT_FALSE(keyword_kind(word).has_value()) << word;
    }
}

// The parser can ask for an identifier without knowing its name through same_kind, while equality
// also compares the payload.
TEST(TokenKinds, SameKindIgnoresPayload) {
    EXPECT_TRUE(Token::ident("a").same_kind(Token::ident("b")));
    EXPECT_FALSE(Token::ident("a") == Token::ident("b"));
    EXPECT_FALSE(Token(TokenKind::Comma).same_kind(Token(TokenKind::Colon)));
}

}  // namespace
}  // namespace vyr::front
