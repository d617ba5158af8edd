// What a container value holds, in C: the element of a vector, the value of
// a map, the payload of an Option or of a Result's Ok. The method lowering
// reads elements and payloads with these types (by the payload convention
// of payload.h), and the inference types the
// results of first, last, pop, get, unwrap and expect by them.
#pragma once

#include <optional>
#include <string>

#include "codegen/c_types.h"
#include "codegen/context.h"
#include "front/ast.h"
#include "sema/builtin_table.h"

namespace vyr::codegen {

// The C type a value of the written type holds: Vec<X>, [X], Option<X>,
// Result<X, E> give X, Map<K, V> gives V; references are looked through.
std::optional<std::string> held_c_type_of_type(GenerationContext& cx, const front::Type& type);
// The C type of the elements of `type` when it is a Vec<X> (no reference
// looked through): X's own C type from the argument the type keeps; from
// its text only where that argument names no C type or is not kept.
std::optional<std::string> vec_elem_c_type_of(GenerationContext& cx, const front::Type& type);

// The same for an expression: a local by what was recorded for it, a field
// by its declared type, a call or method call by its declared return type,
// and the built-in methods that hand on what their receiver holds.
std::optional<std::string> held_c_type(GenerationContext& cx, const front::Expr& expr);

// The C type of a built-in method's result on a receiver whose C type is
// `receiver` ("" when not known), the receiver's kind told by the record
// first (vectors, maps, strings, numbers, options and results); nothing
// when the method is not one of them or its type is not known.
std::optional<std::string> builtin_method_c_type(GenerationContext& cx,
                                                 const front::Expr::MethodCall& call,
                                                 const std::string& receiver);

// The builtin table's receiver kind of a value of kind `kind`: vectors,
// maps, strings, numbers, Bool, Char, options and results; none for any
// other.
std::optional<sema::BuiltinReceiver> builtin_receiver_of_kind(const KindOfValue& kind);

// The builtin row a method call runs by the kind of its receiver's value as
// the lowering dispatches it (value_kind: the record first, else the C type,
// so a local made by `Vec.new()` is a vector before the record knows its
// elements); null when the receiver is no builtin kind or has no such method.
const sema::Builtin* builtin_method_row(GenerationContext& cx, const front::Expr::MethodCall& call);

}  // namespace vyr::codegen
