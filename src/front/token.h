// The token set: the 86 kinds of token, their payloads and the text form in
// which a token is printed inside messages and by vyr-dump.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::front {

// The kinds, numbered 0 to 85 in the order of token_kinds.def.
enum class TokenKind : std::uint8_t {
#define TOKEN(name, spelling) name,
#include "front/token_kinds.def"
};

inline constexpr int token_kind_count = 0
#define TOKEN(name, spelling) +1
#include "front/token_kinds.def"
    ;

// A byte range of the source text: start is the first byte, end is one past
// the last.
struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    friend bool operator==(const Span&, const Span&) = default;
};

// A token: a kind and, for seven kinds, a value. Only the field that belongs
// to the kind is meaningful; the others keep their defaults. A token owns its
// text, so copies are independent. Tokens carry no position: the Span travels
// beside them.
struct Token {
    TokenKind kind = TokenKind::Error;
    std::string text;             // Ident, StringLit, RawStringLit (escapes as written)
    std::int64_t int_value = 0;   // IntLit
    double float_value = 0.0;     // FloatLit: never negative, never NaN
    std::uint8_t byte_value = 0;  // ByteLit
    char32_t char_value = 0;      // CharLit: one Unicode scalar value

    Token() = default;
    // A token of a kind without payload, e.g. Token(TokenKind::Comma); also the
    // expected token handed to the parser's expect_token.
    Token(TokenKind k) : kind(k) {}  // NOLINT: implicit on purpose

    static Token ident(std::string name);
    static Token string_lit(std::string payload);
    static Token raw_string_lit(std::string payload);
    static Token int_lit(std::int64_t value);
    static Token float_lit(double value);
    static Token byte_lit(std::uint8_t value);
    static Token char_lit(char32_t value);

    // Kind equality: payloads take no part (any identifier matches Ident).
    bool same_kind(const Token& other) const { return kind == other.kind; }
    bool is(TokenKind k) const { return kind == k; }

    // Full equality, payload included; for tests.
    friend bool operator==(const Token& a, const Token& b);
};

// The kind's name exactly as the token table spells it ("Comma", "SelfKw").
const char* token_kind_name(TokenKind kind);

// The fixed source text of a keyword or punctuation kind ("fn", "..="); empty
// for the payload kinds and Error.
const char* token_spelling(TokenKind kind);

bool token_has_payload(TokenKind kind);

// The keyword whose source text is exactly `word`, if any ("Self" -> SelfType).
std::optional<TokenKind> keyword_kind(std::string_view word);

// Packs byte `index` (0 to 7) of a word into `packed`, the first byte lowest.
// A word of at most eight bytes packs to a number that, with its length,
// names it exactly, so the lexer can look up keywords while it reads a word.
constexpr std::uint64_t pack_word_byte(std::uint64_t packed, std::size_t index, char c) {
    return packed | (std::uint64_t{static_cast<unsigned char>(c)} << (8 * index));
}

// The keyword whose first `size` bytes (2 to 8) pack to `packed`, if any.
std::optional<TokenKind> packed_keyword_kind(std::uint64_t packed, std::size_t size);

// The text form: the kind name, followed for payload kinds by the payload in
// parentheses: Ident("count"), IntLit(-1), FloatLit(1e16), CharLit('\n'), Comma.
void write_text_form(std::string& out, const Token& token);
std::string token_text_form(const Token& token);

// The debug text used in parse errors. For a token it is the text form; for an
// optional token it is "None" or "Some(<text form>)".
inline std::string debug_text(const Token& token) {
    return token_text_form(token);
}
inline std::string debug_text(TokenKind kind) {
    return token_text_form(Token(kind));
}
std::string debug_text(const std::optional<Token>& token);

// Pieces of the text form, exposed for tests and for other messages.
// The payload of Ident/StringLit/RawStringLit: double-quoted, escaped.
void write_quoted_text(std::string& out, std::string_view utf8);
// The payload of CharLit: single-quoted, escaped.
void write_quoted_char(std::string& out, char32_t c);
// The shortest round-tripping decimal text of a float in the token layout
// ("1.0", "0.0001", "1e-5", "1e16", "inf").
std::string float_text(double value);

}  // namespace vyr::front
