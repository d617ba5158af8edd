// The order enums are written in: an enum whose variant carries another enum
// by value must follow that enum's definition.
#pragma once

#include <vector>

#include "front/ast.h"

namespace vyr::codegen {

// The enum items of `items`, each after the enums it carries by value;
// enums in a cycle come last, in declaration order.
std::vector<const front::Item*> enums_in_dependency_order(const std::vector<front::Item>& items);

}  // namespace vyr::codegen
