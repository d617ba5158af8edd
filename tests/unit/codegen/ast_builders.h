// Small constructors for hand-built syntax trees in the generator's tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::codegen::test {

using namespace vyr::front;

// The value goes straight into the literal node, so int_lit(-3) is one literal holding -3 and not
// a negation around 3.
inline Expr int_lit(int64_t value) {
    return Expr::Literal{Literal::Int{value}};
}
inline Expr float_lit(double value) {
    return Expr::Literal{Literal::Float{value}};
}
inline Expr bool_lit(bool value) {
    return Expr::Literal{Literal::Bool{value}};
}
// The text is stored as given; no backslash escape is decoded here.
inline Expr str_lit(std::string value) {
    return Expr::Literal{Literal::String{std::move(value)}};
}
inline Expr char_lit(char32_t value) {
    return Expr::Literal{Literal::Char{value}};
}
inline Expr ident(std::string name) {
    return Expr::Ident{std::move(name)};
}
inline Expr binary(Expr left, BinOp op, Expr right) {
    return Expr::Binary{make_box(std::move(left)), op, make_box(std::move(right))};
}
// The callee is one identifier node, so a dotted name would stay a single name. A call through
// path segments needs an Expr::Path callee instead.
inline Expr call(std::string name, std::vector<Expr> args = {}) {
    return Expr::Call{make_box(ident(std::move(name))), {}, std::move(args)};
}
// The receiver can be any expression, so nesting builds longer paths:
// method_call(method_call(ident("std"), "io"), "println", ...) stands for std.io.println(...).
inline Expr method_call(Expr receiver, std::string method, std::vector<Expr> args = {}) {
    return Expr::MethodCall{make_box(std::move(receiver)), std::move(method), {}, std::move(args)};
}
// Leaving else_body out means there is no else at all, which differs from passing an empty vector,
// an else with no statements.
inline Expr if_expr(Expr cond, std::vector<Stmt> then_body,
                    std::optional<std::vector<Stmt>> else_body = std::nullopt) {
    return Expr::If{make_box(std::move(cond)), std::move(then_body), {}, std::move(else_body)};
}
inline Expr while_expr(Expr cond, std::vector<Stmt> body) {
    return Expr::While{make_box(std::move(cond)), std::move(body)};
}
inline Expr assign(std::string name, Expr value) {
    return Expr::Assign{std::move(name), make_box(std::move(value))};
}

// Without ty the let has no annotation, and the generator must infer the C type from the value.
inline Stmt let(std::string name, Expr value, std::optional<Type> ty = std::nullopt) {
    return Stmt::Let{std::move(name), std::move(ty), std::move(value), false};
}
inline Stmt expr_stmt(Expr expr) {
    return Stmt::Expr{std::move(expr)};
}
inline Stmt ret(Expr value) {
    return Stmt::Return{make_box(std::move(value))};
}
inline Stmt ret_void() {
    return Stmt::Return{};
}

// Fields not assigned here keep the defaults of Item::Function.
inline Item function(std::string name, std::vector<Param> params, Type return_type,
                     std::vector<Stmt> body) {
    Item::Function f;
    f.name = std::move(name);
    f.params = std::move(params);
    f.return_type = std::move(return_type);
    f.body = Expr::Block{std::move(body)};
    return f;
}

inline Item enum_item(std::string name,
                      std::vector<std::pair<std::string, std::vector<Type>>> variants) {
    Item::Enum e;
    e.name = std::move(name);
    for (const auto& [variant, payloads] : variants) {
        std::vector<std::string> fields;
        // Payload fields are named by position: a variant with two payload types gets f0 and f1,
        // one without payload an empty list.
        for (std::size_t i = 0; i < payloads.size(); ++i) fields.push_back("f" + std::to_string(i));
        e.variant_fields.emplace_back(variant, std::move(fields));
    }
    // Moved only now, because the loop above still reads the variant names and payload lists.
    e.variants = std::move(variants);
    return e;
}

// The middle list stays empty, so the struct has no type parameters; a generic one is built from
// Item::Struct directly.
inline Item struct_item(std::string name, std::vector<Param> fields) {
    return Item::Struct{std::move(name), {}, std::move(fields)};
}

}  // namespace vyr::codegen::test
