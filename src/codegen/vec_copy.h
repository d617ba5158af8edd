// Vectors are values: a vector (or a struct holding vectors) that is bound by
// `let`, assigned, passed by value, returned from storage, or stored in a
// field or another vector gets element blocks of its own when the value it is
// made from is still reached through another name (see vec_copy.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "codegen/c_sink.h"
#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// True when `value` is a vector, or a struct holding vectors, whose element
// blocks some other name still reaches: a local or parameter, a field or element of one, a
// dereference, a vector reversed in place, or an if, match or block whose value may be one of
// these. A literal, `Vec.new()`, a call's result or a field of a temporary is fresh and false.
bool shares_vec_storage(GenerationContext& cx, const front::Expr& value);

// True when `value` has the shape of storage another name still reaches (a
// name, a dereference, a field or element of one, or a branch yielding one),
// whatever its type.
bool may_share_storage(GenerationContext& cx, const front::Expr& value);

// `text`, the C of `value`, as a value that owns its elements: when
// shares_vec_storage(value), a vector wrapped in rt_vec_clone and a struct
// copied with each of its vectors cloned; else unchanged.
std::string owned_value_text(GenerationContext& cx, const front::Expr& value,
                             const std::string& text);

// The C of an if, if-let (with an else), match or block giving a vector or
// map some of whose values another name still reaches, as one of its own:
// each branch copies only a value it did not make, so that a new one is not
// left behind by a copy of the whole. Nothing for any other value.
std::optional<std::string> owned_branch_storage_text(GenerationContext& cx,
                                                     const front::Expr& value);

// Writes `value` as emit_expr does, copied as owned_value_text copies it.
void emit_owned_value(GenerationContext& cx, CSink& out, const front::Expr& value);
// The same, or, when `copy` is set, a copy of the String `value` gives
// (for a String local that must hold a text of its own).
void emit_owned_string_value(GenerationContext& cx, CSink& out, const front::Expr& value,
                             bool copy);

// A returned value: a local named on its own leaves with the function, so it
// is written as it is; anything else as emit_owned_value writes it (a field
// of `self` returned must not share the block the struct keeps).
void emit_returned_value(GenerationContext& cx, CSink& out, const front::Expr& value);
// A String given to a new holder that owns it: a new text as it is, any
// other copied.
void emit_owned_string(GenerationContext& cx, CSink& out, const front::Expr& value);

// True when a function body may change the vectors its by-value parameter
// `name` holds (push, element assignment, `&mut`, a method of its own) or
// keep it past the call without a copy (returned, captured, matched, put in
// an Option, a tuple or another call's hands). Such a parameter gets its own
// copy when the function starts; one that is only read shares the caller's
// block for the length of the call, which is safe because the caller waits.
// The statements that give a variable `c_name` of the C type `c_type` and
// the language type `type` (null when not known; a by-value parameter, a loop variable) elements of its own: one rt_vec_clone for a vector, one for
// each vector a struct holds; none for other types.
std::vector<std::string> owning_copy_statements(GenerationContext& cx, const std::string& c_name,
                                                const std::string& c_type,
                                                const front::Type* type = nullptr);

// The statements declaring holders that free, however their scope is left,
// the map tables owning_copy_statements gave `c_name` of the C type
// `c_type` and the language type `type` (null when not known): its own when
// it is a map, each one a struct holds. The values stay shared with what was
// copied, so only the tables and key copies go.
std::vector<std::string> copied_map_releases(GenerationContext& cx, const std::string& c_name,
                                             const std::string& c_type, const front::Type* type);

// Whether `body` may put another value in place of the variable `name` or
// of a part of it (assigned, a field or element of it assigned, lent by
// `&mut`, or named by a closure): a copy it took may then no longer be in
// the variable when its scope ends.
bool may_replace_value(const std::string& name, const std::vector<front::Stmt>& body);
bool may_replace_value(const std::string& name, const front::Expr& body);
// The same, or lends the variable by `&` (to a function that may keep what
// the reference reaches without copying it).
bool may_lend_or_replace_value(const std::string& name, const front::Expr& body);
// The walk behind these: a body given as an expression, or as statements;
// `lent` counts `&name` too.
bool may_replace_value(const std::string& name, const front::Expr* body_expr,
                       const std::vector<front::Stmt>* body, bool lent = false);
// Whether `body` may put another value in place of the variable `name`
// whole (assigned, lent by `&mut`, or named by a closure). A vector part
// assigned or changed through `&mut` keeps a block of its own there.
bool may_rebind_value(const std::string& name, const front::Expr& body);
// The paths (".items", ".bag.items") of the vectors that
// owning_copy_statements gives a variable of the C type `c_type` and the
// language type `type` (null when not known) blocks of their own for.
std::vector<std::string> owning_copy_vector_paths(GenerationContext& cx, const std::string& c_type,
                                                  const front::Type* type);

bool vec_param_needs_copy(GenerationContext& cx, const std::string& name, const front::Expr& body);
// The same for a loop variable bound to an element of a vector, whose
// vectors the element in the vector still holds.
bool vec_param_needs_copy(GenerationContext& cx, const std::string& name,
                          const std::vector<front::Stmt>& body);

}  // namespace vyr::codegen
