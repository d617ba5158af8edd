// Statements and blocks: the statement loop of a block body, the statement
// forms that begin with a keyword, and the assignments recognised on an
// expression statement.
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "front/parser.h"

namespace vyr::front {

namespace {

// The compound assignment operators and the BinOp each stands for.
std::optional<BinOp> compound_op(const std::optional<TokenView>& token) {
    if (!token) return std::nullopt;
    switch (token->kind) {
        case TokenKind::PlusEquals:
            return BinOp::Add;
        case TokenKind::MinusEquals:
            return BinOp::Sub;
        case TokenKind::StarEquals:
            return BinOp::Mul;
        case TokenKind::SlashEquals:
            return BinOp::Div;
        case TokenKind::PercentEquals:
            return BinOp::Mod;
        default:
            return std::nullopt;
    }
}

// An expression statement whose expression is an A made from `args`, built
// in its place rather than moved through temporaries.
template <class A, class... Args>
Stmt expr_stmt_of(Args&&... args) {
    Stmt stmt;
    stmt.emplace<Stmt::Expr>().expr.emplace<A>(std::forward<Args>(args)...);
    return stmt;
}

Stmt expr_stmt(Expr&& expr) {
    Stmt stmt;
    stmt.emplace<Stmt::Expr>().expr = std::move(expr);
    return stmt;
}

// `left op right`, boxed, from a left operand and the boxed right one.
Box<Expr> boxed_binary(Expr left, BinOp op, Box<Expr> right) {
    return make_box<Expr>(Expr::Binary{make_box(std::move(left)), op, std::move(right)});
}

// The assignments of an expression statement, built once the value is read.
// A compound operator reads the target again on the right: `x op= v` is
// `x = x op v`, with a deep copy of the target's parts.
Stmt make_name_assignment(const std::string& name, std::optional<BinOp> op, Box<Expr> value) {
    if (op) value = boxed_binary(Expr::Ident{name}, *op, std::move(value));
    return expr_stmt_of<Expr::Assign>(name, std::move(value));
}

Stmt make_field_assignment(Expr::Field& target, std::optional<BinOp> op, Box<Expr> value) {
    if (op) value = boxed_binary(Expr::Field{target.object, target.field}, *op, std::move(value));
    return expr_stmt_of<Expr::FieldAssign>(std::move(target.object), std::move(target.field),
                                           std::move(value));
}

Stmt make_index_assignment(Expr::Index& target, std::optional<BinOp> op, Box<Expr> value) {
    if (op) value = boxed_binary(Expr::Index{target.object, target.index}, *op, std::move(value));
    return expr_stmt_of<Expr::IndexAssign>(std::move(target.object), std::move(target.index),
                                           std::move(value));
}

}  // namespace

// block = { statement [";"] }        (the braces are the caller's)
//
// Semicolons are optional; at most one is eaten after each statement, so a
// second one begins the next statement and is rejected as an operand.
std::vector<Stmt> Parser::parse_block() {
    const std::size_t first = open_statements.size();
    ++blocks_begun;
    while (current && !at(TokenKind::RBrace)) {
        Stmt stmt = parse_statement();
        open_statements.push_back(std::move(stmt));
        if (at(TokenKind::Semicolon)) advance();
    }
    const auto begin = open_statements.begin() + static_cast<std::ptrdiff_t>(first);
    std::vector<Stmt> stmts(std::make_move_iterator(begin),
                            std::make_move_iterator(open_statements.end()));
    open_statements.erase(begin, open_statements.end());
    return stmts;
}

// statement = let_stmt | return_stmt | local_extern | "break" | "continue"
//           | expr_stmt
Stmt Parser::parse_statement() {
    const SourcePos start = here();
    Stmt stmt = parse_statement_form();
    stmt.pos = start;
    // The expressions a statement form builds itself (an assignment, a bare
    // `continue`) begin where the statement does.
    if (auto* expr = stmt.get_if<Stmt::Expr>(); expr && !expr->expr.pos.known()) {
        expr->expr.pos = start;
    }
    return stmt;
}

Stmt Parser::parse_statement_form() {
    switch (current->kind) {
        case TokenKind::Let:
            return parse_let_statement();
        case TokenKind::Return:
            return parse_return_statement();
        case TokenKind::Extern:
            return parse_local_extern();
        case TokenKind::Break:
        case TokenKind::Continue:
            return parse_jump_statement();
        default:
            return parse_expression_statement();
    }
}

// jump_stmt = "break" [expr] | "continue"      (no label; see parse_break)
Stmt Parser::parse_jump_statement() {
    const bool is_break = at(TokenKind::Break);
    advance();
    if (is_break) return expr_stmt(parse_break());
    return expr_stmt_of<Expr::Continue>();
}

// let_stmt = "let" ["mut"] ( name [":" type] | "(" name {"," name} ")" ) "=" expr
Stmt Parser::parse_let_statement() {
    advance();  // let
    const bool is_mutable = at(TokenKind::Mut);
    if (is_mutable) advance();
    if (at(TokenKind::LParen)) return parse_let_tuple(is_mutable);
    std::string name = expect_identifier();
    std::optional<Type> ty;
    if (at(TokenKind::Colon)) {
        advance();
        ty = parse_type();
    }
    expect_token(TokenKind::Equals);
    // The value is built straight into the statement's node.
    std::unique_ptr<Stmt::Let> let(
        new Stmt::Let{std::move(name), std::move(ty), parse_expression(0), is_mutable});
    return Stmt(Box<Stmt::Let>(std::move(let)));
}

// The tuple form, after "let" ["mut"]: "(" name {"," name} ")" "=" expr.
// It takes no type and no trailing comma; `_` is kept as a name.
Stmt Parser::parse_let_tuple(bool is_mutable) {
    advance();  // (
    Stmt stmt = Stmt::LetTuple{};
    auto& let = stmt.as<Stmt::LetTuple>();
    let.is_mutable = is_mutable;
    let.names.push_back(expect_identifier());
    while (at(TokenKind::Comma)) {
        advance();
        let.names.push_back(expect_identifier());
    }
    expect_token(TokenKind::RParen);
    expect_token(TokenKind::Equals);
    let.value = parse_expression(0);
    return stmt;
}

// return_stmt = "return" [expr]      (no value before "}" or ";")
//
// Only the next token decides: a value on the following line still belongs
// to the return.
Stmt Parser::parse_return_statement() {
    advance();  // return
    if (at(TokenKind::RBrace) || at(TokenKind::Semicolon)) return Stmt::Return{};
    return Stmt::Return{parse_boxed_expression(0)};
}

// local_extern = "extern" string "{" { extern_sig [";"] } "}"
//
// The ABI string is required but not looked at: every extern block is "C".
Stmt Parser::parse_local_extern() {
    saw_local_extern = true;
    advance();  // extern
    expect_token(TokenKind::StringLit);
    expect_token(TokenKind::LBrace);
    std::vector<ExternFn> functions;
    while (current && !at(TokenKind::RBrace)) {
        functions.push_back(parse_extern_signature());
        if (at(TokenKind::Semicolon)) advance();
    }
    expect_token(TokenKind::RBrace);
    return Stmt::ExternBlock{"C", std::move(functions)};
}

// extern_sig = "fn" name "(" [name ":" type {"," name ":" type}] ")" ["->" type]
//
// Parameter names are read and dropped: only the types are kept.
ExternFn Parser::parse_extern_signature() {
    ExternFn fn;
    expect_token(TokenKind::Fn);
    fn.name = expect_identifier();
    expect_token(TokenKind::LParen);
    if (!at(TokenKind::RParen)) {
        for (;;) {
            expect_identifier();
            expect_token(TokenKind::Colon);
            fn.param_types.push_back(parse_type());
            if (!at(TokenKind::Comma)) break;
            advance();
        }
    }
    expect_token(TokenKind::RParen);
    if (at(TokenKind::Arrow)) {
        advance();
        fn.return_type = parse_type();
    }
    return fn;
}

// expr_stmt = expr [ ("=" | "+=" | "-=" | "*=" | "/=" | "%=") expr ]
//
// Assignment is not an operator: it is recognised here on the finished
// expression, by its kind. A target that does not fit the operator leaves
// the operator in place to begin the next statement.
Stmt Parser::parse_expression_statement() {
    const std::size_t blocks_before = blocks_begun;
    Expr target = parse_expression(0);
    return parse_assignment(target, blocks_begun != blocks_before);
}

// The assignment, if any, that follows an expression statement's expression.
//
// A compound assignment to a field or an element reads its target twice, so
// a target holding a block would run the block's statements twice, and the
// copy would double with every compound assignment nested inside it. Such a
// target is refused; the value is still read so the parse goes on after it.
Stmt Parser::parse_assignment(Expr& target, bool target_holds_block) {
    const bool plain = at(TokenKind::Equals);
    const std::optional<BinOp> op = compound_op(current);
    if (!plain && !op) return expr_stmt(std::move(target));
    if (op && target_holds_block && (target.is<Expr::Field>() || target.is<Expr::Index>())) {
        error(
            "The target of a compound assignment cannot hold a block; bind the object or index to "
            "a local first");
        advance();
        Expr value = parse_expression(0);
        (void)value;
        return expr_stmt(std::move(target));
    }
    switch (target.kind()) {
        case ExprKind::Ident:
            return parse_name_assignment(target.as<Expr::Ident>().name, op);
        case ExprKind::Unary:
            if (!plain || target.as<Expr::Unary>().op != UnaryOp::Deref) break;
            return parse_deref_assignment(std::move(*target.as<Expr::Unary>().operand));
        case ExprKind::Field:
            return parse_field_assignment(target.as<Expr::Field>(), op);
        case ExprKind::Index:
            return parse_index_assignment(target.as<Expr::Index>(), op);
        default:
            break;
    }
    return expr_stmt(std::move(target));
}

// name_assign = name ("=" | op_assign) expr        (x op= v is x = x op v)
Stmt Parser::parse_name_assignment(const std::string& name, std::optional<BinOp> op) {
    advance();
    return make_name_assignment(name, op, parse_boxed_expression(0));
}

// deref_assign = "*" expr "=" expr        (a statement kind of its own)
Stmt Parser::parse_deref_assignment(Expr pointer) {
    advance();
    Stmt stmt = Stmt::DerefAssign{std::move(pointer), Expr{}};
    stmt.as<Stmt::DerefAssign>().value = parse_expression(0);
    return stmt;
}

// field_assign = expr "." name ("=" | op_assign) expr     (o.f op= v reads a copy of o)
Stmt Parser::parse_field_assignment(Expr::Field& target, std::optional<BinOp> op) {
    advance();
    return make_field_assignment(target, op, parse_boxed_expression(0));
}

// index_assign = expr "[" expr "]" ("=" | op_assign) expr (copies of o and i on the right)
Stmt Parser::parse_index_assignment(Expr::Index& target, std::optional<BinOp> op) {
    advance();
    return make_index_assignment(target, op, parse_boxed_expression(0));
}

}  // namespace vyr::front
