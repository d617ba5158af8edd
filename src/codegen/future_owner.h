// Futures that one local alone holds: the local is bound to the future a
// call of the program's async function has just made, and is read only as
// the operand of `await`, so the future and the value box it keeps can be
// freed when the local's scope ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codegen/c_types.h"
#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// Whether `operand` is a call of the program's async function or method: a
// future that nothing else holds yet.
bool makes_fresh_future(GenerationContext& cx, const front::Expr& operand);
// The registration key of that function or method (its name, or
// Type_method); empty when `operand` makes no fresh future.
std::string fresh_future_maker(GenerationContext& cx, const front::Expr& operand);

// Finds, in a function body, the locals bound once to a fresh future and read
// only by `await` outside any closure, and keeps them in the function's
// tables (is_sole_owner_future in tables.h).
void sole_owner_futures_set(GenerationContext& cx, const std::vector<front::Stmt>& body);
void sole_owner_futures_clear(GenerationContext& cx);

// How a future holds its value in its 64-bit slot: nothing, the integer
// itself (an Int, a Bool, a Char), a Float's bits, the address of a value C
// reaches by pointer (a function too), or the address of a heap copy.
enum class FutureSlot { Nothing, Integer, FloatBits, Address, Box };
// The slot of a value of `kind`, told by the language type; where the kind
// is not known (a type C cannot spell, a raw pointer) or is a runtime
// record, by its C type `c_type`.
FutureSlot future_slot(KindOfValue kind, std::string_view c_type);
// The slot of a value of the language type `type`, whose C type is `c_type`.
FutureSlot future_slot_of_type(GenerationContext& cx, const front::Type& type,
                               std::string_view c_type);

// The 64-bit number a future is completed with for the value the C variable
// `value` of C type `c_type` holds in `slot`.
std::string future_completion(FutureSlot slot, const std::string& c_type,
                              const std::string& value);

// A future already completed with the value `call` gives, a call of the
// program's method `key` declared async: such a method is written as a
// plain function, run at once, and its caller gets the future the checker
// typed the call as.
std::string completed_future_of(GenerationContext& cx, const std::string& key,
                                const std::string& call);

}  // namespace vyr::codegen
