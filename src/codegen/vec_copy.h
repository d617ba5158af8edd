// Vectors are values: a vector that is bound by `let`, assigned, passed by
// value, returned from storage, or stored in a field or another vector gets
// an element block of its own when the value it is made from is still
// reached through another name (see vec_copy.cpp).
#pragma once

#include <string>

#include "codegen/c_sink.h"
#include "front/ast.h"

namespace vyr::codegen {

// True when `value` is a vector whose element block some other name still
// reaches: a local or parameter, a field or element of one, a dereference, a
// vector reversed in place, or an if, match or block whose value may be one
// of these. A literal, `Vec.new()`, a call's result or a field of a
// temporary is fresh and false.
bool shares_vec_storage(const front::Expr& value);

// `text`, the C of `value`, as a value that owns its elements: wrapped in
// rt_vec_clone when shares_vec_storage(value), else unchanged.
std::string owned_value_text(const front::Expr& value, const std::string& text);

// Writes `value` as emit_expr does, through rt_vec_clone when it is a vector
// that shares its storage.
void emit_owned_value(CSink& out, const front::Expr& value);

// A returned value: a local named on its own leaves with the function, so it
// is written as it is; anything else as emit_owned_value writes it (a field
// of `self` returned must not share the block the struct keeps).
void emit_returned_value(CSink& out, const front::Expr& value);

// True when a function body may change the vector its by-value parameter
// `name` holds (push, element assignment, `&mut`, a method of its own) or
// keep it past the call without a copy (returned, captured, matched, put in
// an Option, a tuple or another call's hands). Such a parameter gets its own
// copy when the function starts; one that is only read shares the caller's
// block for the length of the call, which is safe because the caller waits.
bool vec_param_needs_copy(const std::string& name, const front::Expr& body);

}  // namespace vyr::codegen
