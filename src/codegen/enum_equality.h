// Equality of enum values: equal tags and, for variants with payloads,
// equal payloads, compared by each payload's type.
#pragma once

#include <string>

namespace vyr::codegen {

// The text around two operands that gives a C truth value: whether the
// values of enum `enum_name` are equal (unequal when `negated`). The
// operands are written as open, left, between, right, close; each is
// evaluated once, a pointer operand (`*_pointer` true) through its target.
// Stops the build for payloads that have no equality in C (vectors, maps,
// tuples, options, an enum holding itself).
struct EnumEqualityText {
    std::string open, between, close;
};
EnumEqualityText enum_equality_text(const std::string& enum_name, bool left_pointer,
                                    bool right_pointer, bool negated);

}  // namespace vyr::codegen
