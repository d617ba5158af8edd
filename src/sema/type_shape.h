// The shapes of structured types: a generic type's base name and arguments,
// the element of a vector, the payloads of Option and Result. Pure
// functions over front::Type; they read the arguments a type keeps, never
// its text.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

// The name of a Custom type without its generic arguments ("Vec" for
// Vec<Int>); empty for every other type.
std::string_view generic_base(const front::Type& type);

// The generic arguments a Custom type keeps; null when it keeps none.
const std::vector<front::Type>* generic_args(const front::Type& type);

// Whether `type` is the Custom type `base` with exactly `count` arguments
// kept (Vec<T>: 1, Map<K, V>: 2).
bool is_generic(const front::Type& type, std::string_view base, std::size_t count);

// The type behind any number of references.
const front::Type& without_refs(const front::Type& type);

// The element of a vector: an Array's element or Vec<T>'s argument, looked
// through references; none for anything else.
std::optional<front::Type> vector_element(const front::Type& type);

// What a `for` loop over `type` binds: a vector's element, a Map<K, V>'s
// (K, V) pairs; none for anything else.
std::optional<front::Type> iteration_element(const front::Type& type);

// The payload of Some for Option<T> (or an Optional), the payloads of Ok
// and Err for Result<T, E>; none when the type keeps no such argument.
std::optional<front::Type> option_payload(const front::Type& type);
std::optional<front::Type> result_ok_payload(const front::Type& type);
std::optional<front::Type> result_err_payload(const front::Type& type);

// The Custom type `base` with `args`, its text written as the parser writes
// it ("Option<Int>", "Result<Int,String>").
front::Type generic_type(std::string_view base, std::vector<front::Type> args);

// `a` with each Unknown argument (at any depth) of a generic type filled
// from the same place of `b`, when the two have the same shape there: the
// two branches Ok(1) and Err("x") together are a Result<Int, String>.
front::Type fill_unknown_args(front::Type a, const front::Type& b);

// The one type that holds a value of type `a` and a value of type `b`, as
// the bodies of an if or a match give them: equal types; Unknown gives way
// to the other type; an Int beside a Float takes the earlier one's type
// (`a`: the first branch giving a value decides, so `if c { 1 } else
// { 2.5 }` is an Int), also as an element of a tuple or the payload of an
// Option or Result; tuples of one length
// element by element; vectors and other generic types whose arguments are
// equal up to Unknown. None when no type holds both.
std::optional<front::Type> join_value_types(const front::Type& a, const front::Type& b);

}  // namespace vyr::sema
