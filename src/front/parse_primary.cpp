// Primary expressions: the operand that every expression starts with.
// Literals, names and what may follow a name (calls, list calls, paths,
// struct literals), arrays, parentheses and tuples, prefix operators, await
// and closures are read here; the control-flow forms start here and are read
// in parse_control.cpp.
#include <string>
#include <utility>

#include "front/parser.h"

namespace vyr::front {

namespace {

Expr int_literal(std::int64_t value) {
    return Expr::Literal{Literal::Int{value}};
}

// Prefix operands bind tighter than every two-operand operator (-1 + 2 is
// (-1) + 2) while the postfix forms still reach into them (-a.b is -(a.b)).
constexpr std::uint8_t prefix_operand_prec = 14;

}  // namespace

// primary = literal | name_expr | "self" | paren_or_tuple | array
//         | prefix_op expr | "await" expr | "||" expr | closure | "fn" closure
//         | control_flow
Expr Parser::parse_primary() {
    if (!current) return parse_unexpected();
    switch (current->kind) {
        case TokenKind::Ident:
            return parse_name();
        case TokenKind::IntLit:
        case TokenKind::FloatLit:
        case TokenKind::StringLit:
        case TokenKind::RawStringLit:
        case TokenKind::ByteLit:
        case TokenKind::CharLit:
        case TokenKind::True:
        case TokenKind::False:
        case TokenKind::Null:
            return parse_literal();
        case TokenKind::SelfKw:
            return parse_self();
        case TokenKind::LParen:
            return parse_paren_or_tuple();
        case TokenKind::LBracket:
            return parse_array();
        case TokenKind::Minus:
            return parse_prefix(UnaryOp::Neg);
        case TokenKind::Not:
            return parse_prefix(UnaryOp::Not);
        case TokenKind::Star:
            return parse_prefix(UnaryOp::Deref);
        case TokenKind::Ampersand:
            return parse_prefix(UnaryOp::Ref);
        case TokenKind::Await:
            return parse_await();
        case TokenKind::Or:
            return parse_empty_closure();
        case TokenKind::Pipe:
            return parse_closure();
        case TokenKind::Fn:
            advance();
            return parse_closure();
        case TokenKind::If:
        case TokenKind::While:
        case TokenKind::For:
        case TokenKind::Match:
        case TokenKind::Loop:
        case TokenKind::Break:
        case TokenKind::Continue:
        case TokenKind::Return:
        case TokenKind::LBrace:
        case TokenKind::Unsafe:
            return parse_control(current->kind);
        default:
            return parse_unexpected();
    }
}

// self_expr = "self"        (the name "self")
Expr Parser::parse_self() {
    advance();
    return Expr::Ident{"self"};
}

// await_expr = "await" expr       (a whole expression: await a + b awaits a + b)
Expr Parser::parse_await() {
    advance();
    return Expr::Await{parse_boxed_expression(0)};
}

// empty_closure = "||" expr        (the lexer reads `||` as one token)
Expr Parser::parse_empty_closure() {
    advance();
    ++closures_parsed;
    return Expr::Lambda{{}, parse_boxed_expression(0)};
}

// A token that begins no expression is reported and taken away: the parser
// is then at apparent end of input and the enclosing constructs close.
Expr Parser::parse_unexpected() {
    error("Unexpected token " + debug_text(current) + " in expression");
    take_current();
    return int_literal(0);
}

// literal = int | float | string | raw_string | byte | char | "true" | "false" | "null"
//
// Strings keep their escapes as written; a raw string is an ordinary string
// literal here; bytes and null are integers.
Expr Parser::parse_literal() {
    const TokenView token = *current;
    advance();
    switch (token.kind) {
        case TokenKind::IntLit:
            return int_literal(token.int_value);
        case TokenKind::ByteLit:
            return int_literal(token.byte_value);
        case TokenKind::FloatLit:
            return Expr::Literal{Literal::Float{token.float_value}};
        case TokenKind::CharLit:
            return Expr::Literal{Literal::Char{token.char_value}};
        case TokenKind::StringLit:
        case TokenKind::RawStringLit:
            return Expr::Literal{Literal::String{std::string(token.text)}};
        case TokenKind::True:
            return Expr::Literal{Literal::Bool{true}};
        case TokenKind::False:
            return Expr::Literal{Literal::Bool{false}};
        default:
            return int_literal(0);  // null
    }
}

// name_expr = name ["!"] ( "[" list_args "]" | call_args | "::" path | struct_fields | )
//
// A `!` after a name is dropped (print!(x) is print(x)) unless a `[` follows
// it. A `{` opens a struct literal only where struct literals are allowed.
Expr Parser::parse_name() {
    std::string name(current->text);
    advance();
    if (at(TokenKind::Not)) {
        advance();
        if (at(TokenKind::LBracket)) return parse_list_call(std::move(name));
    }
    if (at(TokenKind::LParen)) {
        return make_call(Expr::Ident{std::move(name)}, parse_call_args());
    }
    if (at(TokenKind::PathSep)) return parse_path(std::move(name));
    if (at(TokenKind::LBrace) && allow_struct_literal) return parse_struct_literal(std::move(name));
    return Expr::Ident{std::move(name)};
}

// list_call = name "!" "[" [expr {"," expr} [","]] "]"
Expr Parser::parse_list_call(std::string name) {
    advance();  // [
    std::vector<Expr> args;
    if (!at(TokenKind::RBracket)) {
        for (;;) {
            args.push_back(parse_expression(0));
            if (!at(TokenKind::Comma)) break;
            advance();
            if (at(TokenKind::RBracket)) break;
        }
    }
    expect_token(TokenKind::RBracket);
    return Expr::Call{make_box<Expr>(Expr::Ident{std::move(name)}), {}, std::move(args)};
}

// path = name { "::" name } [ "::" ] ( call_args | struct_fields | )
//
// `::<` stops the segments and starts type arguments; after a path any `<`
// starts type arguments (A::B < c is the start of a call).
Expr Parser::parse_path(std::string first) {
    std::vector<std::string> segments{std::move(first)};
    while (at(TokenKind::PathSep)) {
        advance();
        if (at(TokenKind::Lt)) break;
        segments.push_back(expect_identifier());
    }
    if (at(TokenKind::LParen) || at(TokenKind::Lt)) {
        return make_call(Expr::Path{std::move(segments)}, parse_call_args());
    }
    if (at(TokenKind::LBrace) && allow_struct_literal)
        return parse_struct_literal(join_path(segments));
    return Expr::Path{std::move(segments)};
}

// struct_literal = name "{" struct_fields
//
// Field values are read with struct literals as they were, so one struct
// literal may hold another (Line { a: Point { x: 1 } }).
Expr Parser::parse_struct_literal(std::string name) {
    advance();  // {
    return Expr::StructLit{std::move(name), parse_struct_fields()};
}

// array = "[" expr ";" expr "]" | "[" expr {"," expr} [","] "]"
//
// An array literal is the call vec(...); there is no empty literal `[]`.
Expr Parser::parse_array() {
    advance();  // [
    Box<Expr> first = make_box(parse_expression(0));
    if (at(TokenKind::Semicolon)) {
        advance();
        Box<Expr> count = make_box(parse_expression(0));
        expect_token(TokenKind::RBracket);
        return Expr::ArrayRepeat{std::move(first), std::move(count)};
    }
    std::vector<Expr> elements;
    elements.push_back(std::move(*first));
    while (at(TokenKind::Comma)) {
        advance();
        if (at(TokenKind::RBracket)) break;
        elements.push_back(parse_expression(0));
    }
    expect_token(TokenKind::RBracket);
    return Expr::Call{make_box<Expr>(Expr::Ident{"vec"}), {}, std::move(elements)};
}

// paren_or_tuple = "(" ")" | "(" expr ")" | "(" expr "," expr {"," expr} ")"
//
// No trailing comma: (a,) reports the `)` as a missing element.
Expr Parser::parse_paren_or_tuple() {
    advance();  // (
    if (at(TokenKind::RParen)) {
        advance();
        return Expr::Tuple{};
    }
    Expr first = parse_expression(0);
    if (at(TokenKind::Comma)) return parse_tuple_rest(first);
    expect_token(TokenKind::RParen);
    return first;  // parentheses only group
}

// The elements after the first one: {"," expr} ")".
Expr Parser::parse_tuple_rest(Expr& first) {
    Expr result;
    auto& elements = result.emplace<Expr::Tuple>().elements;
    elements.push_back(std::move(first));
    while (at(TokenKind::Comma)) {
        advance();
        elements.push_back(parse_expression(0));
    }
    expect_token(TokenKind::RParen);
    return result;
}

// prefix = ("-" | "!" | "*" | "&" ["mut"]) operand
Expr Parser::parse_prefix(UnaryOp op) {
    advance();
    if (op == UnaryOp::Ref && at(TokenKind::Mut)) {
        advance();
        op = UnaryOp::RefMut;
    }
    Box<Expr> operand = make_box(parse_expression(prefix_operand_prec));
    return Expr::Unary{op, std::move(operand)};
}

}  // namespace vyr::front
