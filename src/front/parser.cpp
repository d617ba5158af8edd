// The parser's shared state operations: moving to the next token, demanding
// a token, reading a name, reporting an error, and the nesting guard.
//
// Recovery rests on two rules. A missing token is reported and nothing is
// consumed. A reader that rejects the token in front of it (a name here; a
// type, pattern or operand elsewhere) takes that token away and leaves no
// current token: every loop then sees end of input, so the enclosing
// constructs close one by one and the parse ends.
#include "front/parser.h"

#include <iostream>
#include <utility>

namespace vyr::front {

std::size_t ParseDiagnostics::add_file(std::string name, std::string text) {
    files_.push_back(SourceFile{std::move(name), std::move(text), {}});
    current_ = files_.size() - 1;
    return current_;
}

const std::vector<std::uint64_t>& ParseDiagnostics::line_starts(std::size_t id) {
    SourceFile& file = files_.at(id);
    if (file.line_starts.empty()) {
        file.line_starts.push_back(0);
        for (std::size_t lf = file.text.find('\n'); lf != std::string::npos;
             lf = file.text.find('\n', lf + 1)) {
            file.line_starts.push_back(lf + 1);
        }
    }
    return file.line_starts;
}

std::ostream& ParseDiagnostics::output() const {
    return out_ != nullptr ? *out_ : std::cerr;
}

Parser::Parser(std::string_view source, ParseDiagnostics& diagnostics)
    : lexer(source), diagnostics(diagnostics) {
    advance();
    prev_end = 0;
}

Parser::Parser(std::string_view source, ParseDiagnostics& diagnostics, std::uint64_t start)
    : lexer(source), diagnostics(diagnostics) {
    lexer.token_end = start;
    span = Span{start, start};
    advance();
    prev_end = start;
}

// The reader's view of the token is copied: it owns nothing, so this costs
// no allocation.
void Parser::advance() {
    prev_end = span.end;
    lexer.token_start = lexer.token_end;
    lexer.scan_token();
    if (lexer.view_status == LexStatus::EndOfInput) {
        current.reset();
    } else {
        current = lexer.view;
    }
    span = lexer.span();
}

void Parser::error(std::string_view message) {
    had_error = true;
    if (diagnostics.quiet()) return;
    // Past the nesting limit the parse is over: the enclosing constructs still
    // close one by one, but their "Expected ..." reports would only bury the
    // one error that matters under a thousand lines.
    if (nesting_reported && message != "Nesting too deep") return;
    report_parse_error(diagnostics, message, span.start, span.end, 0, 0);
}

std::optional<TokenView> Parser::take_current() {
    return std::exchange(current, std::nullopt);
}

void Parser::expect_token(TokenKind expected) {
    if (current && current->kind == expected) {
        advance();
        return;
    }
    error("Expected " + debug_text(expected) + ", got " + debug_text(current));
}

void Parser::expect_closing_angle() {
    if (at(TokenKind::Shr)) {
        // The first half of `>>` closes this list; the second half stays
        // current and closes the enclosing one.
        current = TokenView(TokenKind::Gt);
        return;
    }
    if (at(TokenKind::Gt)) {
        advance();
        return;
    }
    error("Expected Gt, got " + debug_text(current));
}

namespace {

// The keywords that may stand where a name is read, and their text.
struct KeywordName {
    TokenKind kind;
    const char* text;
};
constexpr KeywordName keyword_names[] = {
    {TokenKind::Import, "import"}, {TokenKind::Module, "module"}, {TokenKind::Async, "async"},
    {TokenKind::Await, "await"},   {TokenKind::Type, "type"},     {TokenKind::Underscore, "_"},
};

}  // namespace

std::string Parser::expect_identifier() {
    if (at(TokenKind::Ident)) {
        std::string name(current->text);
        advance();
        return name;
    }
    std::optional<TokenView> token = take_current();
    if (token) {
        for (const auto& entry : keyword_names) {
            if (token->kind != entry.kind) continue;
            advance();
            return entry.text;
        }
    }
    error("Expected identifier");
    return "unknown";
}

NestingGuard::NestingGuard(Parser& parser) : parser_(parser) {
    if (++parser_.depth <= max_nesting_depth) return;
    too_deep_ = true;
    if (!parser_.nesting_reported) {
        parser_.nesting_reported = true;
        parser_.error("Nesting too deep");
    }
    parser_.had_error = true;
    parser_.take_current();
}

}  // namespace vyr::front
