// The sub-expressions that the semantic walks step into.
//
// Closure analysis and the monomorphiser's request search go through the
// same parts of an expression: the children of a few kinds only (others are
// not looked into), arms' guards left out, and of the statements in bodies
// only those of Let, Expr and Return statements. This is that filter over
// the syntax tree's one walk (front/ast_children.h). It gives direct children
// only, so each walk keeps its own work list and never recurses on the depth
// of the input.
#pragma once

#include <span>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// The kinds whose children the walks step into.
inline constexpr front::ExprKind searched_kinds[] = {
    front::ExprKind::Binary,     front::ExprKind::Unary,     front::ExprKind::Call,
    front::ExprKind::MethodCall, front::ExprKind::If,        front::ExprKind::While,
    front::ExprKind::For,        front::ExprKind::Match,     front::ExprKind::Block,
    front::ExprKind::Return,     front::ExprKind::StructLit, front::ExprKind::Lambda};

// Appends the expressions of the statements, in order: a Let's value, an
// expression statement and a returned value. Other statements add nothing.
void push_stmt_exprs(std::vector<const front::Expr*>& out, const std::vector<front::Stmt>& stmts);

// The direct children of `expr` in source order when its kind is among
// `kinds`, guards and the statements push_stmt_exprs skips left out; none
// for other kinds.
std::vector<const front::Expr*> child_exprs(
    const front::Expr& expr, std::span<const front::ExprKind> kinds = searched_kinds);

}  // namespace vyr::sema
