// Small decisions the lowering asks about builtin names, string literals and
// the class of a call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// Whether a call of `name` calls one of the program's functions (its own or
// an extern block's) or a local holding one, not a builtin of that name.
bool names_program_function(GenerationContext& cx, const std::string& name);

// The C name of the function of one of the program's types a path callee
// names (`Foo::len` gives "Foo_len"), which no builtin of its last name
// stands for; none for any other callee.
std::optional<std::string> type_function_key(GenerationContext& cx, const front::Expr& callee);

// Whether a call of `name` is one of the print builtins C generation writes
// itself (print, println, eprint, eprintln): no function of the program
// takes the name.
bool is_print_call(GenerationContext& cx, const std::string& name);

// A source string literal (escapes undecoded) as the C expression
// rt_string_from("...") with the text re-escaped for C.
std::string escape_string_literal(const std::string& literal);

// True when the expression produces no value, so it must not be stored or
// returned.
bool is_void_call(GenerationContext& cx, const front::Expr& expr);

// True when the expression produces a runtime string.
bool yields_string(GenerationContext& cx, const front::Expr& expr);

// True when the expression names a module rather than a value.
bool is_module_reference(GenerationContext& cx, const front::Expr& expr);

// The name a callee is known by: an identifier, or a path's last segment.
std::optional<std::string> callee_name(const front::Expr& callee);

// True for a call of a builtin function lowered to its runtime function,
// whose result is the caller's alone: a new String, vector or payload box
// (a String on either side of an Option or Result included).
bool is_runtime_call(GenerationContext& cx, const front::Expr& value);

// True for a new vector the runtime has just made for a builtin call or a
// String's pieces, characters or bytes, which nothing else holds.
bool is_runtime_vector(GenerationContext& cx, const front::Expr& value);

// The cleanup that frees a vector value used once and dropped (a method's
// receiver, an argument a builtin does not keep) when its block is made
// where it stands (a literal, a repetition, a range, a slice, `map`,
// `filter` or `clone` of a vector, or a vector the runtime has just made):
// "rt_vec_release_strings" when its Strings are its own too,
// "rt_vec_release_vectors" for a literal of new vectors, else
// "rt_vec_release". Nothing for any other value.
std::optional<std::string_view> temporary_vector_cleanup(GenerationContext& cx,
                                                         const front::Expr& value);

}  // namespace vyr::codegen
