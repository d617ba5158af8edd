// The order of struct and enum bodies in a generated file.
#pragma once

#include <vector>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// The struct and enum items of `items`, each after every type it holds by
// value, otherwise in declaration order. Types reached only through a
// pointer, a vector, an option or a reference are no dependencies (every
// name is typedef'd in advance); an enum's payload of its own type is held by
// pointer. Types that hold themselves by value, directly or around a cycle,
// have no C layout and throw GenerationError.
std::vector<const front::Item*> types_in_dependency_order(GenerationContext& cx,
                                                          const std::vector<front::Item>& items);
// The same over items held elsewhere.
std::vector<const front::Item*> types_in_dependency_order(
    GenerationContext& cx, const std::vector<const front::Item*>& items);

}  // namespace vyr::codegen
