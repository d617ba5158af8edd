// Control-flow expressions: if and if let with their else chains, while and
// while let, for, match, loop, break, continue, return, plain and unsafe
// blocks. Each is entered from parse_primary with its first token current.
//
// Conditions, matched values, iterables, scrutinees and guards are read with
// struct literals switched off, so that the `{` after them opens the body.
#include <string>
#include <utility>

#include "front/parser.h"

namespace vyr::front {

namespace {

// Clears allow_struct_literal for its lifetime and restores the saved value
// on every path out.
class NoStructLiteral {
  public:
    explicit NoStructLiteral(Parser& parser)
        : parser_(parser), saved_(std::exchange(parser.allow_struct_literal, false)) {}
    ~NoStructLiteral() { parser_.allow_struct_literal = saved_; }
    NoStructLiteral(const NoStructLiteral&) = delete;
    NoStructLiteral& operator=(const NoStructLiteral&) = delete;

  private:
    Parser& parser_;
    bool saved_;
};

bool is_arm_assignable(const Expr& target) {
    if (auto* unary = target.get_if<Expr::Unary>()) return unary->op == UnaryOp::Deref;
    return target.is<Expr::Ident>() || target.is<Expr::Field>() || target.is<Expr::Index>();
}

// The assignment node for an assignable arm-body target.
Expr make_arm_assignment(Expr target, Box<Expr> value) {
    if (auto* id = target.get_if<Expr::Ident>())
        return Expr::Assign{std::move(id->name), std::move(value)};
    if (auto* unary = target.get_if<Expr::Unary>())
        return Expr::DerefAssign{std::move(unary->operand), std::move(value)};
    if (auto* field = target.get_if<Expr::Field>())
        return Expr::FieldAssign{std::move(field->object), std::move(field->field),
                                 std::move(value)};
    auto& index = target.as<Expr::Index>();
    return Expr::IndexAssign{std::move(index.object), std::move(index.index), std::move(value)};
}

}  // namespace

// braced_block = "{" block "}"
std::vector<Stmt> Parser::parse_braced_block() {
    expect_token(TokenKind::LBrace);
    std::vector<Stmt> stmts = parse_block();
    expect_token(TokenKind::RBrace);
    return stmts;
}

// expr_no_struct = expr        (with struct literals off)
Expr Parser::parse_without_struct_literal() {
    NoStructLiteral no_struct(*this);
    return parse_expression(0);
}

Box<Expr> Parser::parse_boxed_without_struct_literal() {
    return Box<Expr>(std::unique_ptr<Expr>(new Expr(parse_without_struct_literal())));
}

// control_flow = if_expr | while_expr | for_expr | match_expr | loop_expr
//              | "break" | "continue" | return_expr | block_expr | unsafe_expr
Expr Parser::parse_control(TokenKind keyword) {
    advance();  // the keyword or `{`
    switch (keyword) {
        case TokenKind::If:
            return at(TokenKind::Let) ? parse_if_let() : parse_if();
        case TokenKind::While:
            return at(TokenKind::Let) ? parse_while_let() : parse_while();
        case TokenKind::For:
            return parse_for();
        case TokenKind::Match:
            return parse_match();
        case TokenKind::Loop:
            return parse_loop();
        case TokenKind::Break:
            return parse_break();
        case TokenKind::Continue:
            return Expr::Continue{};
        case TokenKind::Return:
            return parse_return_expr();
        case TokenKind::Unsafe:
            return parse_unsafe();
        default:
            return parse_block_expr();
    }
}

// break_expr = "break" [expr]      (the keyword already read)
//
// The value, which a `loop` then gives, starts on the break's own line; a
// `break` at the end of a line, or before `}`, `;`, `,` or `)`, has none.
Expr Parser::parse_break() {
    if (!current || line_break_before_current() || at(TokenKind::RBrace) ||
        at(TokenKind::Semicolon) || at(TokenKind::Comma) || at(TokenKind::RParen))
        return Expr::Break{};
    return Expr::Break{parse_boxed_expression(0)};
}

// loop_expr = "loop" braced_block
Expr Parser::parse_loop() {
    return Expr::Loop{parse_braced_block()};
}

// unsafe_expr = "unsafe" braced_block      (the same node as a plain block)
Expr Parser::parse_unsafe() {
    return Expr::Block{parse_braced_block()};
}

// block_expr = "{" block "}"
Expr Parser::parse_block_expr() {
    std::vector<Stmt> stmts = parse_block();
    expect_token(TokenKind::RBrace);
    return Expr::Block{std::move(stmts)};
}

// if_expr = "if" expr_no_struct braced_block else_chain
Expr Parser::parse_if() {
    Box<Expr> cond = parse_boxed_without_struct_literal();
    std::vector<Stmt> then_body = parse_braced_block();
    Expr::If node{std::move(cond), std::move(then_body), {}, std::nullopt};
    parse_else_chain(node.else_ifs, node.else_body);
    return node;
}

// if_let_expr = "if" "let" pattern "=" expr_no_struct braced_block else_chain
Expr Parser::parse_if_let() {
    advance();  // let
    Expr::IfLet node;
    parse_let_condition(node.pattern, node.value);
    node.then_body = parse_braced_block();
    parse_else_chain(node.else_ifs, node.else_body);
    return node;
}

// let_condition = pattern "=" expr_no_struct        (after "let")
//
// Struct literals are off for the pattern too; patterns do not look at it.
void Parser::parse_let_condition(Pattern& pattern, Box<Expr>& value) {
    NoStructLiteral no_struct(*this);
    pattern = parse_pattern();
    expect_token(TokenKind::Equals);
    value = parse_boxed_expression(0);
}

// else_chain = { "else" "if" ["let" pattern "="] expr_no_struct braced_block }
//              [ "else" braced_block ]
//
// A plain `else if c` is stored as a link with a Wildcard pattern.
void Parser::parse_else_chain(std::vector<ElseIfBranch>& else_ifs,
                              std::optional<std::vector<Stmt>>& else_body) {
    while (at(TokenKind::Else)) {
        advance();
        if (!at(TokenKind::If)) {
            else_body = parse_braced_block();
            return;
        }
        advance();  // if
        if (else_ifs.size() >= max_else_if_branches) {
            report_chain_limit("else if chain too long: more than " +
                               std::to_string(max_else_if_branches) + " else if branches");
            return;
        }
        else_ifs.push_back(parse_else_if());
    }
}

// else_if = ["let" pattern "="] expr_no_struct braced_block     (after "else if")
ElseIfBranch Parser::parse_else_if() {
    ElseIfBranch branch;
    if (at(TokenKind::Let)) {
        advance();
        Box<Expr> value;
        parse_let_condition(branch.pattern, value);
        branch.cond = std::move(*value);
    } else {
        branch.cond = parse_without_struct_literal();
    }
    branch.body = parse_braced_block();
    return branch;
}

// while_expr = "while" expr_no_struct braced_block
Expr Parser::parse_while() {
    Box<Expr> cond = parse_boxed_without_struct_literal();
    return Expr::While{std::move(cond), parse_braced_block()};
}

// while_let_expr = "while" "let" pattern "=" expr_no_struct braced_block
Expr Parser::parse_while_let() {
    advance();  // let
    Expr::WhileLet node;
    parse_let_condition(node.pattern, node.value);
    node.body = parse_braced_block();
    return node;
}

// for_expr = "for" ( name | "(" name {"," name} ")" ) "in" expr_no_struct braced_block
Expr Parser::parse_for() {
    std::vector<std::string> vars;
    if (at(TokenKind::LParen)) {
        advance();
        vars.push_back(expect_identifier());
        while (at(TokenKind::Comma)) {
            advance();
            vars.push_back(expect_identifier());
        }
        expect_token(TokenKind::RParen);
    } else {
        vars.push_back(expect_identifier());
    }
    expect_token(TokenKind::In);
    Box<Expr> iter = parse_boxed_without_struct_literal();
    return Expr::For{std::move(vars), std::move(iter), parse_braced_block()};
}

// match_expr = "match" expr_no_struct "{" { match_arm [","] } "}"
//
// Arms are read in place into the node that is returned, so that no arm or
// node temporary sits in this frame while an arm body nests further.
Expr Parser::parse_match() {
    Expr result;
    auto& match = result.emplace<Expr::Match>();
    match.scrutinee = parse_boxed_without_struct_literal();
    expect_token(TokenKind::LBrace);
    while (current && !at(TokenKind::RBrace)) {
        parse_match_arm(match.arms.emplace_back());
        if (at(TokenKind::Comma)) advance();
    }
    expect_token(TokenKind::RBrace);
    return result;
}

// match_arm = arm_pattern ["if" expr_no_struct] "=>" arm_body
void Parser::parse_match_arm(MatchArm& arm) {
    arm.pattern = parse_arm_pattern();
    if (at(TokenKind::If)) arm.guard = parse_arm_guard();
    expect_token(TokenKind::FatArrow);
    arm.body = parse_arm_body();
}

// guard = "if" expr_no_struct
Box<Expr> Parser::parse_arm_guard() {
    advance();  // if
    return parse_boxed_without_struct_literal();
}

// arm_pattern = pattern { "|" pattern }
//
// Alternatives become one Or pattern; `||` is a different token and
// separates none.
Pattern Parser::parse_arm_pattern() {
    Pattern first = parse_pattern();
    if (!at(TokenKind::Pipe)) return first;
    std::vector<Pattern> alternatives;
    alternatives.push_back(std::move(first));
    while (at(TokenKind::Pipe)) {
        advance();
        alternatives.push_back(parse_pattern());
    }
    return Pattern::Or{std::move(alternatives)};
}

// arm_body = "{" block "}" | expr [ "=" expr ]
Expr Parser::parse_arm_body() {
    if (at(TokenKind::LBrace)) {
        advance();
        return parse_block_expr();
    }
    return parse_arm_assignment(parse_expression(0));
}

// Only plain `=` makes an assignment in an arm body, and only to a name,
// `*p`, a field or an index; otherwise the `=` is left for the arm loop.
Expr Parser::parse_arm_assignment(Expr target) {
    if (!at(TokenKind::Equals) || !is_arm_assignable(target)) return target;
    advance();
    Box<Expr> value = parse_boxed_expression(0);
    return make_arm_assignment(std::move(target), std::move(value));
}

// return_expr = "return" [expr]      (no value before "}", "," or ";")
Expr Parser::parse_return_expr() {
    if (at(TokenKind::RBrace) || at(TokenKind::Comma) || at(TokenKind::Semicolon))
        return Expr::Return{};
    return Expr::Return{parse_boxed_expression(0)};
}

}  // namespace vyr::front
