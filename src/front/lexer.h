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

  private:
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
