// Definitions every generated file knows without declaring them: the option
// and result enums, the C result types of the builtin functions and the
// element types of builtin vector functions (the runtime's handles are
// language types of their own, mapped to C with every other type). Each
// registration only fills names still absent, so the program's own
// declarations and imported ones win.
#pragma once

#include <vector>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

void register_builtin_enums(GenerationContext& cx);
void register_builtin_return_types(GenerationContext& cx);
void register_builtin_elem_types(GenerationContext& cx);

// Appends the module name of every import item (the segment before a glob's
// "*", else the last segment) to the imported modules.
void collect_imported_modules(GenerationContext& cx, const std::vector<front::Item>& items);

}  // namespace vyr::codegen
