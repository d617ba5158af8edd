// String locals whose old text an assignment may free (see string_owner.cpp).
#pragma once

#include <string>
#include <vector>

#include "front/ast.h"

namespace vyr::codegen {

// A string literal or a `+` (given to a String, a new concatenation): a value
// that nothing else holds yet.
bool is_fresh_string(const front::Expr& value);

// The names, among a function's locals, that are declared once by a `let` of
// a fresh value, only ever assigned fresh values, and never read where a copy
// of the value may be kept; for a String among them an assignment frees the
// text it replaces.
std::vector<std::string> sole_owner_strings(const std::vector<front::Param>& params,
                                            const std::vector<front::Stmt>& body);

}  // namespace vyr::codegen
