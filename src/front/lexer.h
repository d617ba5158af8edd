// The lexer: reads one source text and hands out one token per call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "front/token.h"

namespace vyr::front {

// What the last call of lex_token produced.
enum class LexStatus : std::uint8_t {
    EndOfInput,  // no token left; token_start == token_end == source size
    Token,       // `token` holds the token read
    Failure,     // text no rule accepts; the parser sees it as the Error token
};

struct LexResult {
    LexStatus status = LexStatus::EndOfInput;
    Token token;  // the token for LexStatus::Token; Error for Failure
};

// A token as the reader reads it, without allocating: the kind and the value
// of Token, except that the text of Ident, StringLit and RawStringLit is a
// view into the source text, which must outlive it. The parser works on these;
// to_token() gives the owning Token.
struct TokenView {
    TokenKind kind = TokenKind::Error;
    std::string_view text;        // Ident, StringLit, RawStringLit (escapes as written)
    std::int64_t int_value = 0;   // IntLit
    double float_value = 0.0;     // FloatLit
    std::uint8_t byte_value = 0;  // ByteLit
    char32_t char_value = 0;      // CharLit

    TokenView() = default;
    TokenView(TokenKind k) : kind(k) {}  // NOLINT: implicit on purpose, like Token's

    bool is(TokenKind k) const { return kind == k; }
    Token to_token() const;
};

// The debug text of a token view, as debug_text gives it for the Token.
std::string debug_text(const std::optional<TokenView>& token);

// The reader of one source text. It keeps nothing but its position, its last
// result and one fact about the text (below): no line count, no nesting depth,
// nothing of earlier tokens. The text is borrowed and
// must outlive the reader. Never throws, never recurses per token.
class TokenReader {
  public:
    explicit TokenReader(std::string_view source) : source(source) {}

    // Reads the next token starting at token_end (the caller first sets
    // token_start = token_end). Skips white space and comments, then sets
    // token_start/token_end around the token read and stores the result.
    void lex_token();

    // lex_token without the owning copy: reads the next token into `view`
    // and its status into `view_status`, leaving `result` as it was.
    void scan_token();

    // Convenience for the parser and tools: moves token_start to token_end,
    // lexes, and returns the token (Error for a lexing failure) or nullopt at
    // the end of input. span() then gives its byte range.
    std::optional<Token> next_token();

    Span span() const { return Span{token_start, token_end}; }
    bool at_end() const { return result.status == LexStatus::EndOfInput; }

    std::string_view source;
    std::uint64_t token_start = 0;
    std::uint64_t token_end = 0;
    LexResult result;
    LexStatus view_status = LexStatus::EndOfInput;
    TokenView view;  // scan_token's token; Error for Failure and at the end

  private:
    // scan_token's rarer cases, from `pos`: numbers, literals, comments,
    // failures and the end of input.
    void scan_other(std::size_t pos);

    // The first offset from which the text holds no closing raw delimiter; a
    // fact about the text that keeps malformed raw strings from making the
    // lexer quadratic.
    std::uint64_t raw_close_absent_from_ = UINT64_MAX;
};

// A token with its byte range.
struct SpannedToken {
    Token token;
    Span span;
};

// Every token of a text in source order, lexing failures as Error tokens.
std::vector<SpannedToken> lex_all(std::string_view source);

// The value of IntLit text (decimal or 0x hexadecimal, optional type
// suffix); 0 when the text cannot be read or does not fit.
std::int64_t int_literal_value(std::string_view text);

// The value of FloatLit text (digits, point, digits), correctly rounded; inf
// when too large for a double.
double float_literal_value(std::string_view text);

}  // namespace vyr::front
