// The region pass: gives every top-level function an arena, created at the
// start of its body and destroyed before its first top-level return or after
// its last statement. Phase 4 of the single-file pipeline.
#pragma once

#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// A new item list of the same length and order; the input is left untouched.
std::vector<front::Item> analyze_regions(const std::vector<front::Item>& items);

// The function body (a Block) with its arena statements inserted.
front::Expr insert_arena_scope(front::Expr body);

}  // namespace vyr::sema
