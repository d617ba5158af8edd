// Patterns of match arms and of if let / while let: literals, bindings,
// tuples, tuple-struct and struct patterns over qualified names, and ranges.
// Names are kept as text; whether a name is a variant or a binding is
// decided later.
#include "front/parser.h"

namespace vyr::front {
namespace {

std::string join(const std::vector<std::string>& segments, std::string_view separator) {
    std::string out;
    for (const auto& segment : segments) {
        if (!out.empty()) out += separator;
        out += segment;
    }
    return out;
}

// sub_patterns = "(" (pattern ("," pattern)*)? ")"   (current token is "(")
std::vector<Pattern> parse_sub_patterns(Parser& parser) {
    parser.advance();
    std::vector<Pattern> patterns;
    if (!parser.at(TokenKind::RParen)) {
        patterns.push_back(parser.parse_pattern());
        while (parser.at(TokenKind::Comma)) {
            parser.advance();
            patterns.push_back(parser.parse_pattern());
        }
    }
    parser.expect_token(TokenKind::RParen);
    return patterns;
}

// struct_fields = "{" (NAME (":" pattern)? ("," ...)*)? ("," | "..")* "}"
[[gnu::noinline]] Pattern parse_struct_pattern(Parser& parser, std::string name) {
    parser.advance();
    Pattern::Struct result{std::move(name), {}};
    while (parser.current && !parser.at(TokenKind::RBrace)) {
        if (parser.at(TokenKind::DotDot)) {
            parser.advance();
            if (parser.at(TokenKind::Comma)) parser.advance();
            break;
        }
        std::string field = parser.expect_identifier();
        Pattern sub = Pattern::Ident{field};
        if (parser.at(TokenKind::Colon)) {
            parser.advance();
            sub = parser.parse_pattern();
        }
        result.fields.emplace_back(std::move(field), std::move(sub));
        if (!parser.at(TokenKind::Comma)) break;
        parser.advance();
    }
    while (parser.at(TokenKind::DotDot) || parser.at(TokenKind::Comma)) parser.advance();
    parser.expect_token(TokenKind::RBrace);
    return result;
}

// path_pattern = NAME (("." | "::") NAME)+ (sub_patterns | struct_fields)?
[[gnu::noinline]] Pattern parse_path_pattern(Parser& parser, std::string first) {
    std::vector<std::string> segments{std::move(first)};
    while (parser.at(TokenKind::Dot) || parser.at(TokenKind::PathSep)) {
        parser.advance();
        segments.push_back(parser.expect_identifier());
    }
    if (parser.at(TokenKind::LParen)) {
        std::string variant = std::move(segments.back());
        segments.pop_back();
        return Pattern::TupleStruct{join(segments, "::"), std::move(variant),
                                    parse_sub_patterns(parser)};
    }
    if (parser.at(TokenKind::LBrace)) return parse_struct_pattern(parser, join(segments, "."));
    return Pattern::Ident{join(segments, ".")};
}

// name_pattern = NAME sub_patterns | path_pattern | NAME
[[gnu::noinline]] Pattern parse_name_pattern(Parser& parser, std::string name) {
    parser.advance();
    if (parser.at(TokenKind::LParen)) {
        return Pattern::TupleStruct{"", std::move(name), parse_sub_patterns(parser)};
    }
    if (parser.at(TokenKind::Dot) || parser.at(TokenKind::PathSep)) {
        return parse_path_pattern(parser, std::move(name));
    }
    return Pattern::Ident{std::move(name)};
}

// A literal pattern from the current token, or nothing when it is no literal.
[[gnu::noinline]] std::optional<Literal> literal_of(const TokenView& token) {
    switch (token.kind) {
        case TokenKind::IntLit:
            return Literal::Int{token.int_value};
        case TokenKind::StringLit:
        case TokenKind::RawStringLit:
            return Literal::String{std::string(token.text)};
        case TokenKind::CharLit:
            return Literal::Char{token.char_value};
        case TokenKind::True:
            return Literal::Bool{true};
        case TokenKind::False:
            return Literal::Bool{false};
        default:
            return std::nullopt;
    }
}

// The range suffix, out of line so that the frame of parse_pattern, which
// every level of a nested pattern passes through, stays small.
[[gnu::noinline]] Pattern parse_range_end(Parser& parser, Pattern first) {
    const bool inclusive = parser.at(TokenKind::DotDotEq);
    parser.advance();
    Pattern second = parser.parse_pattern_primary();
    const SourcePos start = first.pos;
    Pattern range =
        Pattern::Range{make_box(std::move(first)), make_box(std::move(second)), inclusive};
    range.pos = start;
    return range;
}

}  // namespace

// pattern = pattern_primary (("..", "..=") pattern_primary)?
Pattern Parser::parse_pattern() {
    Pattern first = parse_pattern_primary();
    if (!at(TokenKind::DotDot) && !at(TokenKind::DotDotEq)) return first;
    return parse_range_end(*this, std::move(first));
}

// pattern_primary = "_" | INT | STRING | RAW_STRING | CHAR | "true" | "false"
//                 | "(" (pattern ("," pattern)*)? ")" | name_pattern
Pattern Parser::parse_pattern_primary() {
    const SourcePos start = here();
    Pattern pattern = parse_pattern_form();
    if (!pattern.pos.known()) pattern.pos = start;
    return pattern;
}

Pattern Parser::parse_pattern_form() {
    NestingGuard guard(*this);
    if (guard.too_deep()) return Pattern::Wildcard{};
    if (current) {
        if (at(TokenKind::Underscore)) {
            advance();
            return Pattern::Wildcard{};
        }
        if (std::optional<Literal> literal = literal_of(*current)) {
            advance();
            return Pattern::Literal{std::move(*literal)};
        }
        if (at(TokenKind::LParen)) {
            std::vector<Pattern> elements = parse_sub_patterns(*this);
            if (elements.size() == 1) return std::move(elements.front());
            return Pattern::Tuple{std::move(elements)};
        }
        if (at(TokenKind::Ident)) return parse_name_pattern(*this, std::string(current->text));
    }
    // A rejected token is taken away: the parser is at apparent end of input.
    take_current();
    error("Expected pattern");
    return Pattern::Wildcard{};
}

}  // namespace vyr::front
