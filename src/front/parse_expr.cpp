// Operator expressions and postfix forms: precedence climbing over the
// two-operand operators, ranges, casts, `?`, indexing and slicing, member
// steps, `::` steps, plus call arguments and closures, which the operand
// reader and the member steps share.
//
// The main loop extends the expression built so far in place, so a long
// left-leaning chain (a + b + c ..., x.f().g()...) costs no recursion; only
// right operands and nested operands recurse, under the nesting guard.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "front/parser.h"

namespace vyr::front {

namespace {

// The two-operand operators; a higher level binds tighter, and every level
// groups to the left.
struct OperatorLevel {
    TokenKind token;
    std::uint8_t level;
    BinOp op;
};

constexpr OperatorLevel operator_levels[] = {
    {TokenKind::Or, 1, BinOp::Or},        {TokenKind::And, 3, BinOp::And},
    {TokenKind::Pipe, 5, BinOp::BitOr},   {TokenKind::Ampersand, 7, BinOp::BitAnd},
    {TokenKind::EqEq, 9, BinOp::Eq},      {TokenKind::NotEq, 9, BinOp::Ne},
    {TokenKind::Lt, 9, BinOp::Lt},        {TokenKind::LtEq, 9, BinOp::Le},
    {TokenKind::Gt, 9, BinOp::Gt},        {TokenKind::GtEq, 9, BinOp::Ge},
    {TokenKind::Shl, 10, BinOp::Shl},     {TokenKind::Shr, 10, BinOp::Shr},
    {TokenKind::Plus, 11, BinOp::Add},    {TokenKind::Minus, 11, BinOp::Sub},
    {TokenKind::Star, 13, BinOp::Mul},    {TokenKind::Slash, 13, BinOp::Div},
    {TokenKind::Percent, 13, BinOp::Mod},
};

// The index into operator_levels of each token kind's entry, or -1: every
// step of every expression asks.
constexpr auto make_operator_index() {
    std::array<std::int8_t, token_kind_count> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(operator_levels); ++i) {
        index[static_cast<std::size_t>(operator_levels[i].token)] = static_cast<std::int8_t>(i);
    }
    return index;
}

constexpr auto operator_index = make_operator_index();

const OperatorLevel* operator_level(TokenKind kind) {
    const std::int8_t i = operator_index[static_cast<std::size_t>(kind)];
    return i < 0 ? nullptr : &operator_levels[i];
}

// Ranges are taken only below this minimum and read their end at
// range_end_prec: looser than `|`, tighter than `&&`.
constexpr std::uint8_t range_limit = 5;
constexpr std::uint8_t range_end_prec = 4;

// The segments of a name or a path; nothing for any other expression.
std::vector<std::string> name_segments(const Expr& expr) {
    if (auto* id = expr.get_if<Expr::Ident>()) return {id->name};
    if (auto* path = expr.get_if<Expr::Path>()) return path->segments;
    return {};
}

// The qualifying names an expression stands for when `::` or a qualified
// struct literal follows it: names, paths and a field of either (m.T).
std::vector<std::string> path_prefix(const Expr& expr) {
    if (auto* field = expr.get_if<Expr::Field>()) {
        std::vector<std::string> segments = name_segments(*field->object);
        segments.push_back(field->field);
        return segments;
    }
    return name_segments(expr);
}

// Replaces `expr` by a Node whose first child is the old `expr`; the Node is
// built in place. Kept out of the parse routines so their frames, repeated
// at every level of nesting, hold no node temporaries.
template <class Node, class... Rest>
void wrap(Expr& expr, Rest&&... rest) {
    Box<Expr> first = make_box(std::move(expr));
    expr.emplace<Node>(std::move(first), std::forward<Rest>(rest)...);
}

}  // namespace

Expr Parser::make_call(Expr callee, CallArgs call) {
    return Expr::Call{make_box(std::move(callee)), std::move(call.type_args), std::move(call.args)};
}

std::string Parser::join_path(const std::vector<std::string>& segments) {
    std::string name;
    for (const auto& segment : segments) {
        if (!name.empty()) name += "::";
        name += segment;
    }
    return name;
}

// expr = primary { binop expr | (".." | "..=") expr | "as" type | "?"
//                | "[" index_or_slice "]" | "." member | "::" name [call_args] }
//
// At minimum 0 a line feed before a two-operand operator ends the
// expression: the operator then begins the next statement. Each step
// extends `expr` in place; the steps live in their own functions so that
// this frame, which every level of nesting repeats, stays small.
//
// One named result on every path, so it is built in the caller's place.
Expr Parser::parse_expression(std::uint8_t min_prec) {
    NestingGuard guard(*this);
    const SourcePos first = here();
    Expr expr = guard.too_deep() ? Expr(Expr::Literal{Literal::Int{0}}) : parse_primary();
    if (!expr.pos.known()) expr.pos = first;
    if (guard.too_deep()) return expr;
    // Each postfix step deepens the tree by one level and counts against the
    // nesting limit until the expression ends.
    const int depth_before_steps = depth;
    ChainCount chain;
    while (extend_expression(expr, min_prec, chain)) {
    }
    depth = depth_before_steps;
    return expr;
}

Box<Expr> Parser::parse_boxed_expression(std::uint8_t min_prec) {
    return Box<Expr>(std::unique_ptr<Expr>(new Expr(parse_expression(min_prec))));
}

// One step of the expression loop; false when the current token ends the
// expression (it is left current).
bool Parser::extend_expression(Expr& expr, std::uint8_t min_prec, ChainCount& chain) {
    if (!current) return false;
    const TokenKind kind = current->kind;
    // An operator or postfix step is placed at its operator; a `::` step
    // keeps the position of the name it qualifies.
    const SourcePos step = here();
    if (const OperatorLevel* level = operator_level(kind)) {
        if (level->level < min_prec) return false;
        if (min_prec == 0 && line_break_before_current()) return false;
        if (++chain.operators >= max_chain_operands) {
            report_chain_limit("Operator chain too long: more than " +
                               std::to_string(max_chain_operands) + " operands");
            return false;
        }
        parse_operator_step(expr, level->level, level->op);
        expr.pos = step;
        return true;
    }
    if (is_postfix_start(kind) && !enter_postfix_step()) return false;
    switch (kind) {
        case TokenKind::DotDot:
        case TokenKind::DotDotEq:
            if (min_prec >= range_limit) return false;
            parse_range_step(expr);
            expr.pos = step;
            return true;
        case TokenKind::As:
            parse_cast_step(expr);
            expr.pos = step;
            return true;
        case TokenKind::Question:
            advance();
            wrap<Expr::Try>(expr);
            expr.pos = step;
            return true;
        case TokenKind::LBracket:
            parse_index_or_slice(expr);
            expr.pos = step;
            return true;
        case TokenKind::Dot:
            parse_member(expr);  // placed at the member's name
            return true;
        case TokenKind::PathSep: {
            const SourcePos named = expr.pos;
            parse_path_step(expr);
            expr.pos = named;
            return true;
        }
        case TokenKind::LParen:
            if (line_break_before_current()) return false;
            // `pick()(21)` or `handlers[i](x)`: a call whose callee is not a
            // name. Read on as a new statement, it would drop the call and
            // print what the callee gives; it is refused instead.
            error(
                "Only a name or a path can be called; bind this value to a name first "
                "(let f = ...) and call f(...)");
            take_current();
            return false;
        default:
            return false;
    }
}

// Whether the token begins a postfix step of the expression loop: a cast,
// `?`, an index, a member or a `::` step.
bool Parser::is_postfix_start(TokenKind kind) {
    switch (kind) {
        case TokenKind::As:
        case TokenKind::Question:
        case TokenKind::LBracket:
        case TokenKind::Dot:
        case TokenKind::PathSep:
            return true;
        default:
            return false;
    }
}

// A postfix step makes the expression so far the child of a new node, so a
// chain of them is as deep as nested parentheses and counts against the same
// limit; the passes after the parser may then walk it link by link.
bool Parser::enter_postfix_step() {
    // One level is left for what the step reads itself (a type, an index).
    if (++depth < max_nesting_depth) return true;
    report_chain_limit("Postfix chain too long: more than " + std::to_string(max_nesting_depth) +
                       " postfix steps and nesting levels in one expression");
    return false;
}

// Reports a chain the parser does not follow further at the current token,
// once per parse, and ends the input there as the nesting limit does.
void Parser::report_chain_limit(std::string_view message) {
    if (!nesting_reported) {
        error(message);
        nesting_reported = true;  // what the enclosing constructs expect goes unsaid
    }
    had_error = true;
    take_current();
}

// binop_step = binop expr(level + 1)
void Parser::parse_operator_step(Expr& expr, std::uint8_t level, BinOp op) {
    advance();
    Box<Expr> right = parse_boxed_expression(level + 1);
    wrap<Expr::Binary>(expr, op, std::move(right));
}

// range_step = (".." | "..=") expr(4)     (the end is always required)
void Parser::parse_range_step(Expr& expr) {
    const bool inclusive = at(TokenKind::DotDotEq);
    advance();
    Box<Expr> end = parse_boxed_expression(range_end_prec);
    wrap<Expr::Range>(expr, std::move(end), inclusive);
}

// cast_step = "as" type
void Parser::parse_cast_step(Expr& expr) {
    advance();
    wrap<Expr::Cast>(expr, parse_type());
}

// Whether the gap between the previous token and the current one (white
// space and comments) holds a line feed.
bool Parser::line_break_before_current() const {
    const std::string_view source = lexer.source;
    const std::uint64_t from = std::min<std::uint64_t>(prev_end, source.size());
    const std::uint64_t to = std::min<std::uint64_t>(span.start, source.size());
    if (to <= from) return false;
    return source.substr(from, to - from).find('\n') != std::string_view::npos;
}

// index_or_slice = ".." [expr] | expr(5) [".." [expr]]
//
// The first expression is read at minimum 5 so that a `..` after it is left
// for the slice; `..=` makes no slice.
void Parser::parse_index_or_slice(Expr& expr) {
    advance();  // [
    Box<Expr> start;
    if (!at(TokenKind::DotDot)) {
        start = parse_boxed_expression(range_limit);
        if (!at(TokenKind::DotDot)) {
            expect_token(TokenKind::RBracket);
            wrap<Expr::Index>(expr, std::move(start));
            return;
        }
    }
    advance();  // ..
    Box<Expr> end;
    if (!at(TokenKind::RBracket)) end = parse_boxed_expression(0);
    expect_token(TokenKind::RBracket);
    wrap<Expr::Slice>(expr, std::move(start), std::move(end));
}

// member = int | name [call_args | struct_fields] { "::" name [call_args] }
//
// `t.0` names the field ".0". A member followed by `::` continues as fields
// (geo.Color::Red) until a call closes it as a path call.
void Parser::parse_member(Expr& expr) {
    advance();  // .
    const SourcePos member_pos = here();
    if (at(TokenKind::IntLit)) {
        std::string field = "." + std::to_string(current->int_value);
        advance();
        wrap<Expr::Field>(expr, std::move(field));
    } else {
        std::string member = expect_identifier();
        if (at(TokenKind::LParen)) {
            parse_method_call(expr, std::move(member));
        } else if (at(TokenKind::LBrace) && allow_struct_literal) {
            parse_qualified_struct_literal(expr, std::move(member));
        } else if (at(TokenKind::PathSep)) {
            advance();  // ::
            if (at(TokenKind::Lt)) {
                parse_method_call(expr, std::move(member));
            } else {
                wrap<Expr::Field>(expr, std::move(member));
                if (!parse_member_step(expr)) {
                    expr.pos = member_pos;
                    return;
                }
            }
        } else {
            wrap<Expr::Field>(expr, std::move(member));
        }
    }
    parse_member_continuation(expr);
    expr.pos = member_pos;
}

// method_call = "." name ["::"] call_args   (the "::" when type arguments follow)
void Parser::parse_method_call(Expr& expr, std::string method) {
    CallArgs call = parse_call_args();
    wrap<Expr::MethodCall>(expr, std::move(method), std::move(call.type_args),
                           std::move(call.args));
}

// The `::` steps right after a member: fields until a call, which becomes a
// call of the path they spell; a later `::` is an ordinary path step.
void Parser::parse_member_continuation(Expr& expr) {
    while (at(TokenKind::PathSep)) {
        advance();
        if (!parse_member_step(expr)) return;
    }
}

// One step after a member's `::`: a field name, or the last name of a path
// call, which ends the steps (false).
bool Parser::parse_member_step(Expr& expr) {
    std::string name = expect_identifier();
    if (at(TokenKind::LParen)) {
        std::vector<std::string> segments = path_prefix(expr);
        segments.push_back(std::move(name));
        parse_path_call(expr, std::move(segments));
        return false;
    }
    wrap<Expr::Field>(expr, std::move(name));
    return true;
}

// A call of a path whose segments are known; the expression it replaces
// has already given up its path prefix.
void Parser::parse_path_call(Expr& expr, std::vector<std::string> segments) {
    CallArgs call = parse_call_args();
    expr = make_call(Expr::Path{std::move(segments)}, std::move(call));
}

// qualified_struct = "{" [field_init {"," field_init} [","]] "}"
//
// The field values may not hold struct literals themselves. The expression
// before the `.` only names the struct and is dropped.
void Parser::parse_qualified_struct_literal(Expr& expr, std::string member) {
    std::vector<std::string> segments = path_prefix(expr);
    segments.push_back(std::move(member));
    allow_struct_literal = false;
    advance();  // {
    std::vector<std::pair<std::string, Expr>> fields = parse_struct_fields();
    allow_struct_literal = true;
    expr = Expr::StructLit{join_path(segments), std::move(fields)};
}

// struct_fields = [field_init {"," field_init} [","]] "}"   (after the "{")
// field_init = name [":" expr]        (a bare name is its own value)
std::vector<std::pair<std::string, Expr>> Parser::parse_struct_fields() {
    std::vector<std::pair<std::string, Expr>> fields;
    while (current && !at(TokenKind::RBrace)) {
        std::string name = expect_identifier();
        if (at(TokenKind::Colon)) {
            advance();
            fields.emplace_back(std::move(name), parse_expression(0));
        } else {
            fields.emplace_back(name, Expr::Ident{name});
        }
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    expect_token(TokenKind::RBrace);
    return fields;
}

// path_step = "::" name [call_args]
//
// The expression before `::` contributes only its path prefix: (a)::b is the
// path a::b, f()::g the path g.
void Parser::parse_path_step(Expr& expr) {
    advance();  // ::
    std::vector<std::string> segments = path_prefix(expr);
    segments.push_back(expect_identifier());
    if (at(TokenKind::LParen))
        parse_path_call(expr, std::move(segments));
    else
        expr = Expr::Path{std::move(segments)};
}

// call_args = ["<" type {"," type} ">"] "(" [expr {"," expr} [","]] ")"
Parser::CallArgs Parser::parse_call_args() {
    CallArgs call;
    if (at(TokenKind::Lt)) {
        advance();
        call.type_args.push_back(parse_type());
        while (at(TokenKind::Comma)) {
            advance();
            call.type_args.push_back(parse_type());
        }
        expect_closing_angle();
    }
    expect_token(TokenKind::LParen);
    if (!at(TokenKind::RParen)) {
        for (;;) {
            call.args.push_back(parse_expression(0));
            if (!at(TokenKind::Comma)) break;
            advance();
            if (at(TokenKind::RParen)) break;
        }
    }
    expect_token(TokenKind::RParen);
    return call;
}

// closure = "|" { closure_param [","] } "|" expr
//         | "(" [closure_param {"," closure_param}] ")" expr   (after "fn")
//
// Neither form has a return type; the body is one expression.
Expr Parser::parse_closure() {
    Expr result;
    auto& lambda = result.emplace<Expr::Lambda>();
    ++closures_parsed;
    lambda.params = at(TokenKind::Pipe) ? parse_pipe_params() : parse_paren_params();
    lambda.body = parse_boxed_expression(0);
    return result;
}

// "|" { closure_param [","] } "|"   (commas optional, a trailing one accepted)
std::vector<Param> Parser::parse_pipe_params() {
    std::vector<Param> params;
    advance();  // |
    while (current && !at(TokenKind::Pipe)) {
        params.push_back(parse_closure_param());
        if (at(TokenKind::Comma)) advance();
    }
    expect_token(TokenKind::Pipe);
    return params;
}

// "(" [closure_param {"," closure_param}] ")"   (a name after every comma)
std::vector<Param> Parser::parse_paren_params() {
    std::vector<Param> params;
    expect_token(TokenKind::LParen);
    if (!at(TokenKind::RParen)) {
        for (;;) {
            params.push_back(parse_closure_param());
            if (!at(TokenKind::Comma)) break;
            advance();
        }
    }
    expect_token(TokenKind::RParen);
    return params;
}

// closure_param = name [":" type]
Param Parser::parse_closure_param() {
    Param param;
    param.name = expect_identifier();
    if (at(TokenKind::Colon)) {
        advance();
        param.ty = parse_type();
    }
    return param;
}

}  // namespace vyr::front
