// Signature registration: what the emitters must know about an item before
// any C text of the file is written, so a call or field access can be
// lowered even when its target is declared later.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// Type aliases and extern function names, entered before any other record,
// since every type mapping and every function name depends on them.
void register_names(GenerationContext& cx, const std::vector<front::Item>& items);

// Records C return types, parameter types and vector element types of
// functions and methods, struct fields, enum variants and constants' C
// types; later records of a name replace earlier ones.
void register_item_signatures(GenerationContext& cx, const front::Item& item);

// After a file's reset (reset_file_tables), puts back an item that
// register_signatures recorded in this run: a function or method gets back
// its element type, which the reset dropped (its other entries stay); any
// other item is registered again.
void restore_registered_item(GenerationContext& cx, const front::Item& item);

// Whether the items hold an extern block, whose functions may replace the
// entries of a program function of the same name.
bool has_extern_block(const std::vector<front::Item>& items);

// Stops the generation (GenerationError) when a method's C name is taken
// (see method_name_clashes).
void refuse_method_name_clashes(const std::vector<front::Item>& items);

// The element C type of a function returning "Vec<...>", else none.
std::optional<std::string> returned_vec_elem_type(GenerationContext& cx,
                                                  const front::Type& return_type);

}  // namespace vyr::codegen
