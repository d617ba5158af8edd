/*
 * Narrows the syntax tree's child walk to the expressions that a semantic walk follows. The
 * results are pointers into the tree, so they are valid only while the tree lives unchanged.
 */
#include "sema/expr_children.h"

#include <algorithm>

#include "front/ast_children.h"

namespace vyr::sema {

using front::Expr;
using front::ExprKind;
using front::Stmt;

void push_stmt_exprs(std::vector<const Expr*>& out, const std::vector<Stmt>& stmts) {
    for (const Stmt& stmt : stmts) {
        if (!stmt.is<Stmt::Let>() && !stmt.is<Stmt::Expr>() && !stmt.is<Stmt::Return>()) continue;
        front::for_each_child(stmt, [&](const front::Child& c) { out.push_back(c.expr); });
    }
}

std::vector<const Expr*> child_exprs(const Expr& expr, std::span<const ExprKind> kinds) {
    std::vector<const Expr*> out;
    if (std::find(kinds.begin(), kinds.end(), expr.kind()) == kinds.end()) return out;
    front::for_each_child(expr, [&](const front::Child& c) {
        if (c.slot == front::Slot::Guard) return;
        if (c.expr) out.push_back(c.expr);
        // Statements are flattened in place, so their expressions keep their position among the
        // other children.
        if (c.stmts) push_stmt_exprs(out, *c.stmts);
    });
    return out;
}

}  // namespace vyr::sema
