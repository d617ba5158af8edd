// Equality, order and printing of values, by language type. Numbers, Bool,
// Char and String are compared and printed inline; a composite value (a
// struct, an enum, an Option, a Result, a tuple, a vector) goes through a
// C function generated for its type: `vyr_eq_<type>` compares two values
// element by element, `vyr_show_<type>` prints one. Each is written once per
// C file, after the file's functions, and requested where it is first used;
// a helper for a nested type uses the helpers of its parts, so recursive
// types (through Box or the enum itself) work as they stand.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "codegen/c_sink.h"
#include "codegen/context.h"
#include "codegen/payload.h"
#include "front/ast.h"

namespace vyr::codegen {

// Whether values of `type` are compared or printed through a generated
// helper (true for structs, enums, Options, Results, tuples and vectors).
bool uses_value_helper(GenerationContext& cx, const front::Type& type);

// The language type of a value compared or printed, with whether its C
// value (of C type `c_type`) points to it: the checker's record, else what
// declarations tell.
struct ValueType {
    front::Type type;
    bool pointer = false;
};
std::optional<ValueType> value_type_of(GenerationContext& cx, const front::Expr& value,
                                       const std::string& c_type);

// The texts before, between and after two operands that make a C truth
// value of them; each operand is written once, a pointer operand
// (`*_pointer`) read through.
struct OperandTexts {
    std::string before, between, after;
};

// Whether two values of `type` (one using a helper) are equal, or unequal
// when `negated`. Stops the build for a type without value equality.
OperandTexts equality_texts(GenerationContext& cx, const front::Type& type, bool left_pointer,
                            bool right_pointer, bool negated);

// `op` ("<", "<=", ">" or ">=") between two Strings: their bytes compared
// in order, a shorter prefix first.
OperandTexts string_order_texts(GenerationContext& cx, const std::string& op, bool left_pointer,
                                bool right_pointer);

// C statements printing `value`, of a type that uses a helper or a vector,
// to the stream `stream` (a FILE* text).
std::string show_statements(GenerationContext& cx, const front::Type& type,
                            const std::string& stream, const std::string& value);

// The helper `vyr_free_<type>` that frees what a value of the program enum
// `type` holds: the Strings of its variant's payloads, the enums held in it
// (in turn), and the heap box of a payload holding the enum itself. It
// takes the value's address, as a cleanup does. `declaration` is what a
// body writes before naming it. None when the enum holds nothing of that.
struct ReleaseHelper {
    std::string name, declaration;
};
std::optional<ReleaseHelper> enum_release_helper(GenerationContext& cx, const front::Type& type);
// `value`, a value of the program enum `type`, copied by the helper
// `vyr_copy_<type>` so that the copy holds of its own all its release
// helper would free; none when the enum holds nothing of that.
std::optional<std::string> enum_copied_text(GenerationContext& cx, const front::Type& type,
                                            const std::string& value);
// Whether `type` is a program enum whose release helper frees anything.
bool enum_holds_released_parts(GenerationContext& cx, const front::Type& type);

// The helper `vyr_free_<type>` that frees what a value of the program
// struct `type` (an instance of a generic one too) holds of its own: the
// Strings of its String fields, the blocks of its vector fields (not their
// elements), the enums (as their release helper frees them) and the structs
// (in turn) held in its fields. None when it holds nothing of that.
std::optional<ReleaseHelper> struct_release_helper(GenerationContext& cx, const front::Type& type);
// The same helper freeing the Strings its vector fields of Strings hold
// with their blocks too (`vyr_free_elems_<type>`), for a holder that alone
// owns them; none when no such field is freed.
std::optional<ReleaseHelper> struct_element_release_helper(GenerationContext& cx,
                                                           const front::Type& type);
// `value`, a value of the program struct `type`, copied by the helper
// `vyr_copy_<type>` so that the copy holds of its own all its release
// helper would free; none when the struct holds nothing of that.
std::optional<std::string> struct_copied_text(GenerationContext& cx, const front::Type& type,
                                              const std::string& value);
// What a struct's release helper frees of one of its fields.
enum class StructPart { Kept, String, Vector, Enum, Struct };
struct StructField {
    std::string c_name;  // the field's C name
    StructPart part;
    front::Type type;  // the field's type (a struct by its C name)
};
// The fields of a value of the program struct `type` that its release
// helper frees, in order; empty for any other type.
std::vector<StructField> struct_released_fields(GenerationContext& cx, const front::Type& type);
// Statements freeing the field `place` (a C lvalue) as the release helper
// of its struct does; the value of that field copied as its copy helper does.
std::string struct_field_release_text(GenerationContext& cx, const StructField& field,
                                      const std::string& place);
std::string struct_field_copy_text(GenerationContext& cx, const StructField& field,
                                   const std::string& value);
// The sides of an Option or Result type whose payload box holds what the
// holder may own besides the box: a String, or a value of the program's
// enum whose release helper frees anything. Both false for any other type.
StringSides payload_owned_sides(GenerationContext& cx, const front::Type& type);
// `value_text`, an Option or Result of `type` whose boxes are its own, with
// what the box of an owned side holds (payload_owned_sides) replaced by a
// copy of its own; unchanged when no side is owned.
std::string payload_owned_copied_text(GenerationContext& cx, const front::Type& type,
                                      const std::string& value_text);
// The cleanup that frees the boxes of a variable of `type` that alone holds
// them and what the boxes of the owned sides `freed` names hold; none when
// no owned side of `type` is among them. A side holding an enum is freed by
// a helper written for the type (`declaration` names it before use), else
// by the runtime's cleanups for Strings.
std::optional<ReleaseHelper> payload_owned_box_cleanup(GenerationContext& cx,
                                                       const front::Type& type,
                                                       StringSides freed = StringSides{true, true});

// Writes the helpers the current file asked for (and those they ask for in
// turn): every prototype, then each definition once in the merged program.
void emit_value_helpers(GenerationContext& cx, CSink& out);

}  // namespace vyr::codegen
