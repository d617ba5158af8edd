// C prototypes of a module's functions and methods, written in front of the
// function definitions of a generated C file, so that every function of the
// file may call every other whatever their order.
#pragma once

#include <string>
#include <vector>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::driver {

// The C name of a language identifier: "main" becomes "vyr_main", the 32 C
// keywords get the prefix "vyr_", every other name stays. The C generator
// names the functions it defines by the same rule.
std::string c_safe_name(codegen::GenerationContext& cx, const std::string& name);

// Appends one line "{return type} {name}({parameter types});" for every
// function item and every function method of an impl block ("{Type}_{name}",
// receiver included). Async functions return "VyrFuture".
void emit_module_prototypes(codegen::GenerationContext& cx, const std::vector<front::Item>& items,
                            std::string& out);

}  // namespace vyr::driver
