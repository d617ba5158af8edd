// Lowering of expressions and statements to C text. Each emitter writes
// straight into a sink; a caller that needs a sub-expression's text first
// renders it into a StringSink with the same emitter.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "codegen/c_sink.h"
#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// The C expression of `expr`. Temporaries of nested expressions are numbered
// in the order they stand in the output.
void emit_expr(GenerationContext& cx, CSink& out, const front::Expr& expr);
// The same text as emit_expr, returned.
std::string render_expr(GenerationContext& cx, const front::Expr& expr);

// One statement, ending in ";\n" (or a closing brace).
void emit_stmt(GenerationContext& cx, CSink& out, const front::Stmt& stmt);
// `expr` as an expression statement, written in place: a copy made into a
// statement would be a tree the checker's record does not know.
void emit_expression_statement(GenerationContext& cx, CSink& out, const front::Expr& expr);
// The C variable the bodies of an if or a match leave their value in, and
// the language type it holds (null when not known): a body's value of
// another type that it holds is converted to it (an Int to a Float, also
// inside a tuple, an Option or a Result).
struct ValueTarget {
    ValueTarget(std::string c_name, const front::Type* held = nullptr)
        : name(std::move(c_name)), type(held) {}
    ValueTarget(const char* c_name) : name(c_name) {}
    std::string name;
    const front::Type* type = nullptr;
    // The target takes a String of its own: a body's value that is not a
    // new String is copied into it, so that every branch gives a text the
    // target alone holds.
    bool owned = false;
    // With `owned`, the target takes a vector or map of its own rather than
    // a String: a body's value another name still reaches is copied into it
    // as emit_owned_value copies it, a new one is taken as it is.
    bool storage = false;
};
// Statements leaving the value of `expr` in the C variable `target`.
void emit_value_into(GenerationContext& cx, CSink& out, const front::Expr& expr,
                     const ValueTarget& target);
// A statement list whose last statement's value goes into `target`.
void emit_value_block(GenerationContext& cx, CSink& out, const std::vector<front::Stmt>& stmts,
                      const ValueTarget& target);
// A statement list whose last statement is returned.
void emit_return_block(GenerationContext& cx, CSink& out, const std::vector<front::Stmt>& stmts);

// The print family as printf/fprintf calls, formats chosen by argument type.
void emit_print_call(GenerationContext& cx, CSink& out, const front::Expr& argument);
void emit_print_args(GenerationContext& cx, CSink& out, const std::vector<front::Expr>& arguments);
void emit_println_call(GenerationContext& cx, CSink& out, const std::string& name,
                       const std::vector<front::Expr>& arguments);

// Whether computing `value` may do something a program can see: all but
// literals, names and fields of names, paths and closures. C leaves the
// order of a call's arguments and of an index's two sides open, so values
// that may act are computed into temporaries in written order.
bool may_act(const front::Expr& value);

// A call of a function of the module the receiver names.
void emit_module_call(GenerationContext& cx, CSink& out, const front::Expr& receiver,
                      const std::string& function, const std::vector<front::Expr>& arguments);

}  // namespace vyr::codegen
