#include "sema/expr_children.h"

namespace vyr::sema {

using front::Expr;
using front::Stmt;

void push_box(std::vector<const Expr*>& out, const front::Box<Expr>& box) {
    if (box) out.push_back(box.get());
}

void push_stmt_exprs(std::vector<const Expr*>& out, const std::vector<Stmt>& stmts) {
    for (const Stmt& stmt : stmts) {
        if (const auto* let = stmt.get_if<Stmt::Let>()) {
            out.push_back(&let->value);
        } else if (const auto* e = stmt.get_if<Stmt::Expr>()) {
            out.push_back(&e->expr);
        } else if (const auto* ret = stmt.get_if<Stmt::Return>()) {
            if (ret->value) out.push_back(ret->value.get());
        }
    }
}

std::vector<const Expr*> child_exprs(const Expr& expr) {
    std::vector<const Expr*> out;
    if (const auto* binary = expr.get_if<Expr::Binary>()) {
        push_box(out, binary->left);
        push_box(out, binary->right);
    } else if (const auto* unary = expr.get_if<Expr::Unary>()) {
        push_box(out, unary->operand);
    } else if (const auto* call = expr.get_if<Expr::Call>()) {
        push_box(out, call->callee);
        for (const Expr& arg : call->args) out.push_back(&arg);
    } else if (const auto* call = expr.get_if<Expr::MethodCall>()) {
        push_box(out, call->receiver);
        for (const Expr& arg : call->args) out.push_back(&arg);
    } else if (const auto* branch = expr.get_if<Expr::If>()) {
        push_box(out, branch->cond);
        push_stmt_exprs(out, branch->then_body);
        for (const front::ElseIfBranch& link : branch->else_ifs) {
            out.push_back(&link.cond);
            push_stmt_exprs(out, link.body);
        }
        if (branch->else_body) push_stmt_exprs(out, *branch->else_body);
    } else if (const auto* loop = expr.get_if<Expr::While>()) {
        push_box(out, loop->cond);
        push_stmt_exprs(out, loop->body);
    } else if (const auto* loop = expr.get_if<Expr::For>()) {
        push_box(out, loop->iter);
        push_stmt_exprs(out, loop->body);
    } else if (const auto* match = expr.get_if<Expr::Match>()) {
        push_box(out, match->scrutinee);
        for (const front::MatchArm& arm : match->arms) out.push_back(&arm.body);
    } else if (const auto* block = expr.get_if<Expr::Block>()) {
        push_stmt_exprs(out, block->stmts);
    } else if (const auto* ret = expr.get_if<Expr::Return>()) {
        push_box(out, ret->value);
    } else if (const auto* lit = expr.get_if<Expr::StructLit>()) {
        for (const auto& field : lit->fields) out.push_back(&field.second);
    } else if (const auto* lambda = expr.get_if<Expr::Lambda>()) {
        push_box(out, lambda->body);
    }
    return out;
}

}  // namespace vyr::sema
