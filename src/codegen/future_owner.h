// Futures that one local alone holds: the local is bound to the future a
// call of the program's async function has just made, and is read only as
// the operand of `await`, so the future and the value box it keeps can be
// freed when the local's scope ends.
#pragma once

#include <string>
#include <vector>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// Whether `operand` is a call of the program's async function: a future that
// nothing else holds yet.
bool makes_fresh_future(GenerationContext& cx, const front::Expr& operand);

// Finds, in a function body, the locals bound once to a fresh future and read
// only by `await` outside any closure, and keeps them in the function's
// tables (is_sole_owner_future in tables.h).
void sole_owner_futures_set(GenerationContext& cx, const std::vector<front::Stmt>& body);
void sole_owner_futures_clear(GenerationContext& cx);

// Whether an async function whose result has C type `c_type` completes its
// future with a pointer to a heap copy of the value.
bool future_value_boxed(const std::string& c_type);

}  // namespace vyr::codegen
