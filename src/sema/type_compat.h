// Type compatibility and the text of types in messages.
//
// The checker never requires two types to be identical: wherever it compares
// an expected type with a found one it asks types_compatible, a loose,
// symmetric, non-transitive relation that accepts Unknown everywhere, treats
// several names of a built-in type as that type ("i64" is Int), matches
// qualified names by their last segment and generic instances by their base
// name. Everything here is pure.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/ast.h"
#include "sema/declaration_table.h"

namespace vyr::sema {

bool types_compatible(const front::Type& a, const front::Type& b);

// Whether the value `value` of type `given` can be stored where `declared`
// is written. A number of the other kind than the declared one is converted
// where it is stored by value (alone, in a tuple, as an Option's or Result's
// payload, or as an element of a vector or tuple written out in place); a
// vector, map or other value held by reference is shared with whatever else
// holds it, so one holding numbers of the other kind cannot be.
bool stores_by_declared_kind(const front::Expr& value, const front::Type& given,
                             const front::Type& declared);

// Whether two types are the same where a value is not converted: compatible,
// and no Int stands where the other has a Float, at any depth.
bool same_without_conversion(const front::Type& a, const front::Type& b);

// An operand of a lenient type never causes an operator error: Void, Generic,
// Unknown, short upper-case names (T, K_), qualified names, std:: names and
// declared enums, looked through any number of Refs.
bool is_lenient_type(const DeclarationTable& decls, const front::Type& type);

// Whether the type names one of the generic parameters (as a Custom name, or
// any Generic). Ptr and Optional are not looked into.
bool type_mentions_generic(const front::Type& type, const std::vector<std::string>& names);

// Rebuilds the type through Ref, Array, Optional, Tuple and Func, putting
// `replace(part)` in place of each part (the whole type first) for which it
// gives a type. Ptr is not looked into.
front::Type replace_in_type(
    const front::Type& type,
    const std::function<std::optional<front::Type>(const front::Type&)>& replace);

// Replaces Generic(name) by the replacement, through Ref, Array, Optional,
// Tuple and Func. A Custom of that name is left alone.
front::Type substitute_generic(const front::Type& type, const std::string& name,
                               const front::Type& replacement);

// Whether the first character (UTF-8) is an upper-case letter.
bool starts_uppercase(std::string_view name);

// The builtins print, println, eprintln and format: their arguments are not
// held to a signature, and they can only be called, never taken as values.
bool is_print_builtin(std::string_view name);

// Every "." replaced by "::".
std::string normalize_path(std::string_view name);

// The type of a literal after its kind (Int, Float, Bool, String, Char).
front::Type literal_type(const front::Literal& literal);

// The structural text of a type in messages: Int, Custom("Point"),
// Array(Int), Tuple([Int, String]), Func { params: [Int], ret: Int }.
std::string type_text(const front::Type& type);

// The text after the last occurrence of `separator` (all of it when absent).
std::string_view last_segment(std::string_view name, std::string_view separator);

}  // namespace vyr::sema
