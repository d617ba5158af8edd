// Chains of binary operators. The parser builds a + b + c + ... as a
// left-leaning tree of any length, so the type inference, the string test
// and the lowering walk such a chain level by level instead of recursing
// along it: one pass, no stack depth proportional to the chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// What the lowering and the inference need to know about one level.
struct BinaryLevel {
    const front::Expr::Binary* node = nullptr;
    // When the right operand is itself a chain: its levels (none otherwise),
    // worked out while the tables' version was `right_version`. The lowering
    // writes the operand from them while the tables are unchanged, instead
    // of working them out again.
    std::vector<BinaryLevel> right_levels;
    uint64_t right_version = 0;
    std::string left_type;  // the left operand's C type (default "int64_t")
    bool left_string = false;
    std::string right_type;  // the right operand's C type (default "int64_t")
    bool right_string = false;
    std::string type;  // the C type of this level's value
    bool yields_string = false;
    // The Int, Float, Bool or Char type the checker recorded for the left
    // (right) operand, when the analysis asked the record about it; null
    // when it did not ask or the record holds another type.
    const front::Type* left_number = nullptr;
    const front::Type* right_number = nullptr;
};

// The levels of the chain under `top`, innermost (leftmost) first, `top`
// last. A left operand that is itself a binary expression is the level below.
std::vector<BinaryLevel> analyse_binary_chain(GenerationContext& cx,
                                              const front::Expr::Binary& top);

// The C type of the chain's value and whether it yields a string: the
// `type` and `yields_string` of the last level above, worked out without
// keeping the levels.
struct BinaryValue {
    std::string type;
    bool yields_string = false;
    // An operand's Int, Float, Bool or Char type as the checker recorded it
    // (see BinaryLevel); a chain's value leaves it null.
    const front::Type* number = nullptr;
};
BinaryValue binary_chain_value(GenerationContext& cx, const front::Expr::Binary& top);

}  // namespace vyr::codegen
