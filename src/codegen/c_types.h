// How language types are spelled in C. Every emitter goes through these, so
// the C form of a type is decided in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codegen/context.h"
#include "front/ast.h"

namespace vyr::codegen {

// The generated file defines VyrTuple2 to VyrTuple8 and no other.
inline constexpr std::size_t min_tuple_size = 2;
inline constexpr std::size_t max_tuple_size = 8;

// "VyrTuple{count}"; a count without a C type throws GenerationError.
std::string tuple_c_type(std::size_t count);

// The C text of a resolved type: primitives and runtime types are constants,
// composed names are kept in the run's type-name pool, so the view stays valid
// for the whole run. Unknown names become "void*".
std::string_view c_type_name(GenerationContext& cx, const front::Type& type);

// The C text of a type as written in a declaration; unlike c_type_name it
// keeps an unknown capitalised name (a struct of another file) as it is.
std::string c_type_of_type_expr(GenerationContext& cx, const front::Type& type);

// The C type of a parameter or result of an extern function: a type written
// as a C scalar type ("float", "int32_t", "uint32_t", ...) is that type, so a
// call converts its arguments to what the C function takes (a Float to a
// float parameter, an Int to a uint32_t one); any other type is c_type_name.
std::string_view extern_c_type_name(GenerationContext& cx, const front::Type& type);

// Whether a C type is that of a number, or "void": what C converts into one
// another in a call.
bool is_c_number(std::string_view c_type);

// Stops the generation (GenerationError) when an extern function of the C
// library (one the prelude's headers declare with C types, such as atoi or
// getenv) is given a parameter or result the library cannot take or give:
// a value the runtime keeps in a struct, such as a String, a vector or a
// tuple.
void refuse_library_extern_values(GenerationContext& cx, const front::ExternFn& function);

// The declarator of a parameter: "T name", or "R (*name)(A, B)" for a
// function type; just the type when the name is empty.
std::string c_declarator(GenerationContext& cx, const front::Type& type, const std::string& name);

// Like c_type_name, but keeps generic parameter names and unknown capitalised
// struct names instead of "void*".
std::string c_type_text(GenerationContext& cx, const front::Type& type);

// A type name given as text: language words to C, "void" to "void*", any
// other text unchanged.
std::string c_type_of_name(const std::string& text);

// The C element type of a vector type name: every leading "Vec<" and every
// trailing ">" removed, the rest mapped by c_type_name ("Vec<Vec<Int>>" gives
// "int64_t").
std::string vec_element_c_type(GenerationContext& cx, const std::string& vec_name);

}  // namespace vyr::codegen

namespace vyr::codegen {

// The kind of value a type is in C, told from the language type: which
// runtime value (a String, a vector, a map, an Option...) or C scalar holds
// it. Unknown for a type C cannot spell (a type parameter, a name of no
// known type) and for a raw pointer.
enum class ValueKind {
    Unknown,
    Void,
    Int,
    Float,
    Bool,
    Char,
    String,
    Vector,
    Map,
    Option,
    Result,
    Tuple,
    Struct,
    Enum,
    Function,
    Future,
    Handle,  // a runtime record such as a parsed JSON value or a database
};

// The kind of a value and whether its C value points to it (a reference to a
// vector is a VyrVec*; a reference to a String is the String itself).
// `recorded`: told by the checker's record rather than by a C type text.
struct KindOfValue {
    ValueKind kind = ValueKind::Unknown;
    bool pointer = false;
    bool recorded = false;
    bool is(ValueKind other) const { return kind == other; }
    // A value of kind `other` C holds itself, not through a pointer.
    bool by_value(ValueKind other) const { return kind == other && !pointer; }
    bool known() const { return kind != ValueKind::Unknown; }
    // A number C computes with: an Int or a Float.
    bool number() const { return kind == ValueKind::Int || kind == ValueKind::Float; }
};

// The kind of `type`, references looked through (see KindOfValue for
// whether they make a pointer); aliases are followed as c_type_name follows
// them.
KindOfValue type_value_kind(GenerationContext& cx, const front::Type& type);

// The kind a C type text written by the mapping above holds, for a value the
// record says nothing of.
KindOfValue c_value_kind(std::string_view c_type);

// The one C type text every value of `kind` has (an Int's "int64_t", a
// vector's "VyrVec"); empty for a kind whose values differ in C type (a
// tuple, a struct, a function) or that is not known.
std::string_view c_text_of_kind(ValueKind kind);

// What a C type text written by the mapping above holds. Code that has the
// language type (recorded_types.h, lang_types.h) asks that instead; these
// serve where only the C type is at hand, so the text itself is examined here
// and where C text is written, nowhere else. An empty text (a type not known)
// answers no to each.
bool c_is_void(std::string_view c_type);            // no value
bool c_is_unknown(std::string_view c_type);         // "void*": a type C cannot spell
bool c_is_string(std::string_view c_type);          // a String held by value
bool c_is_string_pointer(std::string_view c_type);  // a String behind a pointer
bool c_is_vector(std::string_view c_type);          // a vector held by value
bool c_is_vector_pointer(std::string_view c_type);  // a vector behind a pointer
bool c_is_map(std::string_view c_type);             // a map held by value
bool c_is_map_pointer(std::string_view c_type);     // a map behind a pointer
bool c_is_option(std::string_view c_type);
bool c_is_result(std::string_view c_type);
bool c_is_future(std::string_view c_type);
bool c_is_int(std::string_view c_type);    // an Int
bool c_is_float(std::string_view c_type);  // a Float
bool c_is_bool(std::string_view c_type);   // a Bool
bool c_is_char(std::string_view c_type);   // a Char
bool c_is_tuple(std::string_view c_type);  // a tuple of any size
// A pointer type ("T*"), and a function pointer type ("R (*)(P...)").
bool c_is_pointer(std::string_view c_type);
bool c_is_function_pointer(std::string_view c_type);
// The pointer to bytes an extern function takes or gives ("char*",
// "const char*").
bool c_is_byte_pointer(std::string_view c_type);
// The type with its trailing `*`s left off, viewed in place.
std::string_view c_without_pointer(std::string_view c_type);
// A C floating type: a Float, or the "float" an extern function takes.
bool c_is_floating(std::string_view c_type);
// A C integer type: an Int, a Bool or Char as C holds them, the sized
// integers and bool an extern function takes or gives, and a String's
// size_t length.
bool c_is_integer(std::string_view c_type);
// Whether a type name names the runtime's Option (Result): the language's
// word "Option" or the C name "VyrOption" the runtime gives it, as enum
// tables, paths and variant names carry either.
bool names_option(std::string_view name);
bool names_result(std::string_view name);
// The text of a C type that may not be known, empty when it is not.
std::string_view c_text_or_empty(const std::optional<std::string>& c_type);

}  // namespace vyr::codegen
