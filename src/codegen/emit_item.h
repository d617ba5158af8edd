// Item emission: the C text of one top-level item, the declarations that
// must precede every body (forward typedefs, prototypes), and the
// per-function context the body lowering reads.
#pragma once

#include <string>
#include <vector>

#include "codegen/c_names.h"
#include "codegen/c_sink.h"
#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// The definition of a function, impl, extern block, module, import or
// constant item; a struct's or enum's body (after its forward typedef); an
// alias's typedef. Traits write nothing.
void emit_item(GenerationContext& cx, CSink& out, const front::Item& item);

// "typedef struct N N;" for a struct or enum, so any type may point to it.
void emit_forward_typedef(CSink& out, const front::Item& item);

// The prototype lines of the item's functions and methods ("...;\n"), and
// of the extern functions the prelude does not already declare.
void emit_prototypes(GenerationContext& cx, CSink& out, const front::Item& item);
// The wrappers through which a function value reaches each top-level extern
// function of the items.
void emit_extern_value_wrappers(GenerationContext& cx, CSink& out,
                                const std::vector<front::Item>& items);

// The signature of a function or method without the trailing ";" or body:
// "int64_t add(int64_t a, int64_t b)". `self_type` is the impl's type for a
// method (its receiver becomes `self_type* self`), else empty.
std::string function_signature(GenerationContext& cx, const front::Item::Function& function,
                               const std::string& c_name, const std::string& self_type);

// The same with the return type `ret` given.
std::string signature_returning(GenerationContext& cx, const std::string& ret,
                                const front::Item::Function& function, const std::string& c_name,
                                const std::string& self_type);

// The C type of a parameter, the same in the signature and in the tables
// the body lowering reads.
std::string param_c_type(GenerationContext& cx, const front::Param& param,
                         const std::string& self_type);

}  // namespace vyr::codegen
