// The lexer: number values, reader protocol, byte-level edge cases and large
// inputs. Token sequences of ordinary source are covered by the golden files
// under tests/golden/lexer/.
#include "front/lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vyr::front {
namespace {

// "START END TEXTFORM" lines, as vyr-dump prints them.
std::string dump(std::string_view source) {
    std::string out;
    for (const auto& t : lex_all(source)) {
        out += std::to_string(t.span.start) + " " + std::to_string(t.span.end) + " ";
        write_text_form(out, t.token);
        out += "\n";
    }
    return out;
}

TEST(IntLiteralValue, Table) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", 0},
        {"99999999999999999999999999", 0},
        {"0xff", 255},
        {"0xFFu8", 255},
        {"0x1e8", 488},
        {"0xffffffffffffffff", -1},
        {"0x8000000000000000", std::numeric_limits<std::int64_t>::min()},
        {"0x10000000000000000", 0},     // 65 bits
        {"0x00000000000000000001", 1},  // leading zeros do not count as width
        {"0x", 0},
        {"0xg", 0},
        {"0X1F", 0},
        {"0b101", 0},
        {"0o17", 0},
        {"1e3", 0},
        {"123abc", 0},
        {"12i128", 0},
        {"12i32", 12},
        {"12u8", 12},
        {"300u8", 300},
        {"12usize", 12},
        {"12isize", 12},
        {"1u8u8", 0},
        {"0x1fi64", 31},
    };
    for (const auto& c : cases) EXPECT_EQ(int_literal_value(c.text), c.value) << c.text;
}

TEST(FloatLiteralValue, RoundsAndSaturates) {
    EXPECT_EQ(float_literal_value("1.5"), 1.5);
    EXPECT_EQ(float_literal_value("0.1"), 0.1);
    std::string huge = std::string(400, '9') + ".0";
    EXPECT_EQ(float_literal_value(huge), std::numeric_limits<double>::infinity());
    // Below the smallest subnormal's half the value rounds to zero; just above
    // it, to the smallest subnormal.
    std::string zeros = "0." + std::string(323, '0');
    EXPECT_EQ(float_literal_value(zeros + "247"), 0.0);
    EXPECT_EQ(float_literal_value(zeros + "248"), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(float_literal_value("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(float_literal_value("0." + std::string(400, '0')), 0.0);
}

TEST(TokenReader, EmptyTextAndTextOfOnlyCommentsGiveEndAtOnce) {
    for (std::string_view text : {"", "  \n\t\f", "// x", "/* a */ #! b\n"}) {
        TokenReader reader(text);
        EXPECT_FALSE(reader.next_token().has_value());
        EXPECT_EQ(reader.span(), (Span{text.size(), text.size()}));
        EXPECT_TRUE(reader.at_end());
        EXPECT_FALSE(reader.next_token().has_value());  // and again
        EXPECT_EQ(reader.span(), (Span{text.size(), text.size()}));
    }
}

TEST(TokenReader, LexTokenProtocolAndFailureStatus) {
    TokenReader reader("  x $");
    EXPECT_EQ(reader.result.status, LexStatus::EndOfInput);  // a new reader
    reader.lex_token();
    EXPECT_EQ(reader.result.status, LexStatus::Token);
    EXPECT_EQ(reader.result.token, Token::ident("x"));
    EXPECT_EQ(reader.span(), (Span{2, 3}));
    reader.token_start = reader.token_end;
    reader.lex_token();
    EXPECT_EQ(reader.result.status, LexStatus::Failure);
    EXPECT_EQ(reader.result.token.kind, TokenKind::Error);
    EXPECT_EQ(reader.span(), (Span{4, 5}));
}

TEST(Lexer, NulIsAnOrdinaryUnclaimedByte) {
    std::string text("a\0b", 3);
    EXPECT_EQ(dump(text), "0 1 Ident(\"a\")\n1 2 Error\n2 3 Ident(\"b\")\n");
    // Inside literals and comments it is just a byte.
    std::string str("\"\0\" //\0", 7);
    EXPECT_EQ(dump(str), "0 3 StringLit(\"\\0\")\n");
}

TEST(Lexer, OneCharacterErrorNeverPassesTheEnd) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"\xf0", "0 1 Error\n"},                         // 4-byte lead, nothing after
        {"\xf0\x9f", "0 2 Error\n"},                     // 4-byte lead, one continuation
        {"\xe2\x82x", "0 2 Error\n2 3 Ident(\"x\")\n"},  // stops at a non-continuation
        {"\xc3\xa9\xa9", "0 2 Error\n2 3 Error\n"},      // no more than announced
        {"\x80\x80", "0 1 Error\n1 2 Error\n"},          // stray continuation bytes
        {"\xff", "0 1 Error\n"},
        {"\xf0\x9f\x98\x80", "0 4 Error\n"},  // an emoji is one character
    };
    for (const auto& c : cases) EXPECT_EQ(dump(c.text), c.expected);
}

// A carriage return directly before a line feed is white space, wherever a
// line may end; any other one is an Error of its byte. Literals and comments
// keep their bytes as written.
TEST(Lexer, CarriageReturnEndingALine) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"a\r\nb", "0 1 Ident(\"a\")\n3 4 Ident(\"b\")\n"},
        {"a\r\n\r\n\r\n", "0 1 Ident(\"a\")\n"},
        {"\r\n", ""},
        {"a\rb", "0 1 Ident(\"a\")\n1 2 Error\n2 3 Ident(\"b\")\n"},
        {"a\r", "0 1 Ident(\"a\")\n1 2 Error\n"},
        {"a\r\r\n", "0 1 Ident(\"a\")\n1 2 Error\n"},
        {"1 // note\r\n2", "0 1 IntLit(1)\n11 12 IntLit(2)\n"},
        {"\"p\r\nq\"", "0 6 StringLit(\"p\\r\\nq\")\n"},
        {"r#\"p\r\nq\"#", "0 9 RawStringLit(\"p\\r\\nq\")\n"},
        // A backslash before a line end fails whichever way the line ends.
        {"\"a\\\r\n\"", "0 2 Error\n2 3 Error\n5 6 Error\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump(c.text), c.expected) << c.text;
}

TEST(Lexer, CharLiteralValueOfMalformedUtf8IsReplacement) {
    EXPECT_EQ(dump("'\xff'"), "0 3 CharLit('\xef\xbf\xbd')\n");
    EXPECT_EQ(dump("'\xe2\x82'"), "0 4 CharLit('\xef\xbf\xbd')\n");
}

// Ten megabytes of comments and blanks: skipping is a loop, so the stack does
// not grow with the number of comments.
TEST(Lexer, TenMegabytesOfCommentsAndBlanks) {
    const std::string unit = "// line comment\n/* block */ #! hash\n \t\f\n/**/";
    std::string text;
    text.reserve(10 * 1024 * 1024 + unit.size());
    while (text.size() < 10 * 1024 * 1024) text += unit;
    text += "x";
    EXPECT_EQ(dump(text), std::to_string(text.size() - 1) + " " + std::to_string(text.size()) +
                              " Ident(\"x\")\n");
}

// Many opening raw delimiters without a closing one: each fails over its three
// bytes only.
TEST(Lexer, ManyUnclosedRawStrings) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "r#\"";
    auto tokens = lex_all(text);
    ASSERT_EQ(tokens.size(), 200000u);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        ASSERT_EQ(tokens[i].token.kind, TokenKind::Error);
        ASSERT_EQ(tokens[i].span, (Span{3 * i, 3 * i + 3}));
    }
}

TEST(Lexer, TokensOwnTheirText) {
    std::string text = "name \"str\"";
    auto tokens = lex_all(text);
    text.assign(text.size(), '?');
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].token, Token::ident("name"));
    EXPECT_EQ(tokens[1].token, Token::string_lit("str"));
}

}  // namespace
}  // namespace vyr::front
