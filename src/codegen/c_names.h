// The C names of the program's own names. A name the generated C cannot use
// as it stands (sema/claimed_names.h: a C keyword, or a name the prelude's
// headers, the C library, the runtime or the generated C already claim) gets
// the prefix "vyr_", the same way for functions, parameters, fields, locals
// and constants, so a definition and every use of it agree. Names declared
// in extern blocks are C's own and keep their spelling. Structs and enums
// reach C already renamed (sema::type_c_name).
#pragma once

#include <string>

#include "codegen/context.h"

namespace vyr::codegen {

// True for the keywords of C (GNU C included) that a generated name must avoid.
bool is_c_keyword(const std::string& name);

// True for a name that a C keyword, the prelude's headers, the C library,
// the runtime library or the generated C already claim.
bool is_reserved_c_name(const std::string& name);

// True for an extern function whose declaration the prelude's headers already
// hold. The window layer's functions are not among them: its header is not in
// the prelude, so an extern block declares them for the program.
bool is_prelude_declared(const std::string& name);

// The C name of a parameter, field, local or constant.
std::string c_ident(const std::string& name);

// The C name of a function item: "vyr_main" for main, an extern function's
// own name, else c_ident.
std::string function_c_name(GenerationContext& cx, const std::string& name);

// The member of an enum's payload union that holds variant `variant`'s
// payloads: c_ident, so a variant named `EOF` or `int` is no macro or keyword.
std::string variant_member(const std::string& variant);

// The C name of method `method` of impl `type_name`: the two joined by "_",
// prefixed as c_ident prefixes a claimed name (method `string_len` of a
// struct `rt` is no runtime function). Every lookup of a method's function
// by its type and name goes through here.
std::string method_c_name(const std::string& type_name, const std::string& method);

}  // namespace vyr::codegen
