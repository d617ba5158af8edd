// How a value travels inside a VyrOption or VyrResult: one convention for
// every payload type, used by every constructor and every reader (match
// bindings, if-let, `?`, unwrap and the like), so a value stored one way is
// never read another.
//
// - Integers of every width, Bool and Char live in `int_val` by value.
// - Float lives in `float_val`.
// - A C pointer lives in `ptr_val` as it is.
// - Every other value (String, struct, tuple, enum, Vec, Map, a nested
//   Option or Result) is an owned heap copy (`rt_payload_box`) whose address
//   is in `ptr_val`; it is read back as `*(T*)ptr_val`.
#pragma once

#include <optional>
#include <string>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

enum class PayloadSlot { Int, Float, Pointer, Boxed };

// How a payload of C type `c_type` is held. "void" and the empty text have
// no payload and count as Int (nothing is read back from them).
PayloadSlot payload_slot(const std::string& c_type);
// The union member: "int_val", "float_val" or "ptr_val".
std::string payload_member(const std::string& c_type);
// A C expression for the union member given the value's C text: the value
// itself converted, or the address of a fresh heap copy of it. The value is
// evaluated exactly once.
std::string payload_store(const std::string& c_type, const std::string& value_text);
// "holder.data.M = <payload_store>": fills the payload of the option or
// result lvalue `holder_text`.
std::string payload_assign(const std::string& c_type, const std::string& holder_text,
                           const std::string& value_text);
// The payload of the option or result `holder_text` (an lvalue or value of
// type VyrOption/VyrResult, not a pointer) read back as a value of `c_type`.
std::string payload_load(const std::string& c_type, const std::string& holder_text);

// Who frees a payload box. A box belongs to the Option or Result value that
// holds it, and copies of that value share it, so a box is freed only where
// one holder is sure to be the only one: the value of a call of one of the
// program's own functions (each gives its caller boxes of its own: a value
// it returns that was not made for the return gets its box copied), read by
// a match, if-let, while-let or `?` whose bindings take copies of what the
// box holds. The values inside a box are not freed with it.
//
// The C sizes of the boxed sides of an Option or Result type ("0" for a
// side held by value); nothing when the type is no Option or Result, a
// side's type is not known, or neither side is boxed.
struct BoxedSides {
    std::string set_size;    // Some or Ok
    std::string clear_size;  // None or Err
};
std::optional<BoxedSides> boxed_sides(GenerationContext& cx, const front::Type& type);
// `value_text`, an Option or Result of type `type`, given boxes of its own;
// unchanged when `type` has no boxed side.
std::string payload_reboxed_text(GenerationContext& cx, const front::Type& type,
                                 const std::string& value_text);
// The cleanup function that frees the box of a variable of type `type` that
// alone holds it; empty when `type` has no boxed side.
std::string payload_box_cleanup(GenerationContext& cx, const front::Type& type);

// Which sides of an Option or Result type hold a String (in a box): Some or
// Ok, and Err. Both false for any other type.
struct StringSides {
    bool set = false;
    bool clear = false;
    bool any() const { return set || clear; }
};
StringSides payload_string_sides(const front::Type& type);
// `value_text`, an Option or Result of `type` whose boxes are its own, with
// the String of a String side replaced by a copy of its own; unchanged when
// no side is a String.
std::string payload_strings_copied_text(const front::Type& type, const std::string& value_text);
// The cleanup that frees the box of a variable of `type` that alone holds it
// and the String in it; empty when no side of `type` is a String.
std::string payload_string_box_cleanup(GenerationContext& cx, const front::Type& type);
// The same, freeing the String of the sides `freed` names only; empty when
// no String side of `type` is among them.
std::string payload_string_box_cleanup(GenerationContext& cx, const front::Type& type,
                                       StringSides freed);

// A complete option value: `Some(value)` of C type `c_type`, or None.
std::string option_some_text(const std::string& c_type, const std::string& value_text);
std::string option_none_text();
// A complete result value: Ok(value) when `ok`, else Err(value). An empty
// `c_type` (or "void") builds a result without a payload.
std::string result_text(bool ok, const std::string& c_type, const std::string& value_text);

// The C type of field `position` of the payload struct of `variant` of the
// program enum `enum_name`, as the enum's definition declares it: a payload
// of the enum's own type is held by pointer ("E*"); empty when the variant
// has no such position.
std::string enum_payload_field_c_type(GenerationContext& cx, const std::string& enum_name,
                                      const std::string& variant, std::size_t position);

// Language-level payload types of option and result types. A type written
// Option<T> (or T?) gives T; Result<T, E> gives T as its Ok payload and E as
// its Err payload. Nothing when the type is no option or result, or when it
// names no payload type (a bare `Option`).
std::optional<front::Type> option_payload_type(const front::Type& type);
std::optional<front::Type> result_ok_type(const front::Type& type);
std::optional<front::Type> result_err_type(const front::Type& type);
// The element type of Vec<T> or [T] (references looked through).
std::optional<front::Type> vec_element_type(const front::Type& type);
// The value type of Map<K, V> (references looked through).
std::optional<front::Type> map_value_type(const front::Type& type);
bool is_option_type(const front::Type& type);
bool is_result_type(const front::Type& type);
// The generic arguments of a type name text "Base<A,B<C,D>>": {"A", "B<C,D>"},
// each trimmed; empty when the text has no argument list.
std::vector<std::string> generic_arguments(const std::string& name);

}  // namespace vyr::codegen
