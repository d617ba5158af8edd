// The arms of emit_expr, one per family of expression kinds, each in the file
// of its feature. Only the lowering files include this.
#pragma once

#include "codegen/lower.h"

namespace vyr::codegen {

// Control flow, blocks, returns, assignments, closures and loops.
void emit_if(CSink& out, const front::Expr::If& expr, const front::Expr& whole);
void emit_while(CSink& out, const front::Expr::While& expr);
void emit_loop(CSink& out, const front::Expr::Loop& expr);
void emit_for(CSink& out, const front::Expr::For& expr);
void emit_block(CSink& out, const front::Expr::Block& expr);
void emit_return_expr(CSink& out, const front::Expr::Return& expr);
void emit_assign(CSink& out, const front::Expr::Assign& expr);
void emit_index_assign(CSink& out, const front::Expr::IndexAssign& expr);
void emit_field_assign(CSink& out, const front::Expr::FieldAssign& expr);
void emit_lambda(CSink& out, const front::Expr::Lambda& expr);
void emit_try(CSink& out, const front::Expr::Try& expr, const front::Expr& whole);
void emit_deref_assign(CSink& out, const front::Expr::DerefAssign& expr);

// Calls and method calls.
void emit_call(CSink& out, const front::Expr::Call& expr);
void emit_method_call(CSink& out, const front::Expr::MethodCall& expr);

// Helpers shared by the arms.
bool is_pointer_text(const std::string& c_type);
// `items` written by emit_expr with ", " between them.
void emit_joined(CSink& out, const std::vector<front::Expr>& items);

}  // namespace vyr::codegen
