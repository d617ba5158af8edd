// Item emission: the C text of one top-level item, and the per-function
// context the body lowering reads.
#pragma once

#include <string>

#include "codegen/c_sink.h"
#include "front/ast.h"

namespace vyr::codegen {

void emit_item(CSink& out, const front::Item& item);

// The C name of a function item: "vyr_main" for main, "vyr_" before a C
// keyword, else the name itself.
std::string function_c_name(const std::string& name);

// True for the 32 keywords of C that a generated name must avoid.
bool is_c_keyword(const std::string& name);

}  // namespace vyr::codegen
