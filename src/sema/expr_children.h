// The sub-expressions that the semantic walks step into.
//
// Closure analysis and the monomorphiser's request search go through the
// same parts of an expression; this is the one list of those parts. It gives
// direct children only, so each walk keeps its own work list and never
// recurses on the depth of the input.
#pragma once

#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// Appends the boxed expression when there is one.
void push_box(std::vector<const front::Expr*>& out, const front::Box<front::Expr>& box);

// Appends the expressions of the statements, in order: a Let's value, an
// expression statement and a returned value. Other statements add nothing.
void push_stmt_exprs(std::vector<const front::Expr*>& out, const std::vector<front::Stmt>& stmts);

// The direct children of `expr` that the walks step into, in source order:
// operands, callee and arguments, receiver and arguments, conditions and the
// statements of bodies, match scrutinee and arm bodies, returned values,
// struct literal field values and a lambda's body. Kinds not listed here are
// not looked into.
std::vector<const front::Expr*> child_exprs(const front::Expr& expr);

}  // namespace vyr::sema
