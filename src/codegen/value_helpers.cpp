// Equality and printing of values by language type, with one generated C
// function per composite type (see value_helpers.h). A helper's name is
// made from its type's structure, so the same type gets the same helper in
// every file, and the merged program keeps one definition of each.
#include "codegen/value_helpers.h"

#include <functional>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/context.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Type;

// The one helper that is not per type: the byte order of two Strings.
constexpr const char* order_helper = "vyr_order_s";

// Whether the values `a` and `b` (texts read more than once) of `type` are
// equal: inline for numbers, Bool, Char and String, else a helper call.
std::string value_equality(GenerationContext& cx, const Type& type, const std::string& a,
                           const std::string& b);
// Statements printing `value` of `type` to `stream`; a String in double
// quotes and a Char in single quotes when `quoted` (inside a composite).
std::string show_value(GenerationContext& cx, const Type& type, const std::string& stream,
                       const std::string& value, bool quoted = false);

// What a value is, for comparing and printing it.
enum class Kind { Int, Float, Bool, Char, String, Struct, Enum, Option, Result, Tuple, Vec, Map };

// The parts stay empty for numbers, Bool, Char, String, structs and enums, whose fields or
// variants are looked up by name instead. An Option or a vector has one part, a Result two (Ok,
// then Err), a map two, and a tuple one for each element in slot order.
struct Shape {
    Kind kind;
    std::vector<Type> parts;  // payloads, elements or arguments, by kind
};

// A built-in type can be written as a node of its own or as a named generic, and both give the
// same shape here: an Optional node around Int and a Custom named Option with the argument Int
// both become Option with the part Int, so they share one helper. References, pointers, functions
// and unknown types have no shape, which callers take as a type that cannot be compared or
// printed.
std::optional<Shape> shape_of(GenerationContext& cx, const Type& type) {
    switch (type.kind()) {
        case front::TypeKind::Int:
            return Shape{Kind::Int, {}};
        case front::TypeKind::Float:
            return Shape{Kind::Float, {}};
        case front::TypeKind::Bool:
            return Shape{Kind::Bool, {}};
        case front::TypeKind::Char:
            return Shape{Kind::Char, {}};
        case front::TypeKind::String:
            return Shape{Kind::String, {}};
        case front::TypeKind::Array:
            return Shape{Kind::Vec, {*type.as<Type::Array>().element}};
        case front::TypeKind::Optional:
            return Shape{Kind::Option, {*type.as<Type::Optional>().inner}};
        case front::TypeKind::Tuple:
            return Shape{Kind::Tuple, type.as<Type::Tuple>().elements};
        case front::TypeKind::Custom:
            break;
        default:
            return std::nullopt;
    }
    const auto& custom = type.as<Type::Custom>();
    const std::string_view base = sema::generic_base(type);
    const std::vector<Type>& args = custom.args.list();
    if (base == "String" && args.empty()) return Shape{Kind::String, {}};
    if (base == "Option" && args.size() == 1) return Shape{Kind::Option, args};
    if (base == "Result" && args.size() == 2) return Shape{Kind::Result, args};
    if (base == "Vec" && args.size() == 1) return Shape{Kind::Vec, args};
    if (base == "Map" && args.size() == 2) return Shape{Kind::Map, args};
    // A named type that still carries arguments is no key of the program's tables, so it has no
    // shape. An instance of a generic struct gets its release and copy helpers through struct_key,
    // which makes a type without arguments from its C name.
    if (!args.empty()) return std::nullopt;
    if (struct_defs_contains(cx, custom.name)) return Shape{Kind::Struct, {}};
    if (enum_defs_contains(cx, custom.name)) return Shape{Kind::Enum, {}};
    return std::nullopt;
}

// Letters, digits and underscores pass, a leading digit too, since the text is used behind a
// prefix. A C type such as one ending in a star fails, which keeps pointer types out of helper
// names. The cast matters because isalnum is undefined for a negative char.
bool is_identifier(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// The part of a helper's name that spells its type: one letter per kind,
// a struct or enum by the length and text of its C name, so no two types
// share a spelling. None for a type without one.
std::optional<std::string> spelling(GenerationContext& cx, const Type& type) {
    const auto shape = shape_of(cx, type);
    if (!shape) return std::nullopt;
    std::string text;
    switch (shape->kind) {
        case Kind::Int:
            return "i";
        case Kind::Float:
            return "f";
        case Kind::Bool:
            return "b";
        case Kind::Char:
            return "c";
        case Kind::String:
            return "s";
        case Kind::Struct:
        case Kind::Enum: {
            const std::string name(c_type_name(cx, type));
            if (!is_identifier(name)) return std::nullopt;
            // The length shows where the name ends, so its letters cannot be taken for the parts
            // that follow. With a C name P, a Result of it and Int spells RN1Pi, while a type with
            // the C name Pi spells N2Pi.
            return "N" + std::to_string(name.size()) + name;
        }
        case Kind::Option:
            text = "O";
            break;
        case Kind::Result:
            text = "R";
            break;
        case Kind::Vec:
            text = "V";
            break;
        case Kind::Map:
            text = "M";
            break;
        case Kind::Tuple:
            // Every other composite letter has a fixed number of parts, but a tuple does not, so
            // its count is spelled. Without it, a tuple holding a one-element tuple and an Int
            // would spell the same as a tuple holding a single two-element tuple: both would be
            // TTii, where now they are T2T1ii and T1T2ii.
            text = "T" + std::to_string(shape->parts.size());
            break;
    }
    // The parts follow their letter in order, each spelled by the same rules: a tuple of Int and
    // Option of String gives T2, then i, then Os, so T2iOs. One part without a spelling leaves the
    // whole type without one.
    for (const Type& part : shape->parts) {
        auto inner = spelling(cx, part);
        if (!inner) return std::nullopt;
        text += *inner;
    }
    return text;
}

// The name a type's values have in messages: "P", "Option<Int>".
std::string type_text(const Type& type) {
    return lang_type_text(type);
}

// Callers rely on this not returning: request, for one, reads the optional spelling right after
// the call that refuses its absence.
[[noreturn]] void refuse_type(const std::string& what, const Type& type) {
    refuse(what + " on values of type " + type_text(type));
}

// The name of the helper (show or equality) for `type`, asked for in the
// current file.
std::string request(GenerationContext& cx, bool show, const Type& type) {
    const auto spelled = spelling(cx, type);
    if (!spelled) refuse_type(show ? "printing" : "`==`", type);
    std::string name = std::string(show ? "vyr_show_" : "vyr_eq_") + *spelled;
    Tables& tables = cx.tables;
    // The name goes into the set before any body is written, and this is what ends the recursion
    // for a type that reaches itself: the inner request finds the name, adds nothing and just
    // gives it back for the call. The set and the list grow together, so a name is queued once
    // however many expressions ask for it.
    if (tables.value_helper_names.insert(name).second) {
        tables.value_helpers.push_back(ValueHelperRequest{name, show, type});
    }
    return name;
}

// The helpers of a program enum: freeing what a value holds, and copying
// it so that the copy holds the same of its own.
enum class HelperKind { Release, Copy };

// The name of such a helper for the program enum `type`, asked for in the
// current file.
std::string request_helper(GenerationContext& cx, HelperKind kind, const Type& type) {
    const bool release = kind == HelperKind::Release;
    // The spelling is read without a test, so a caller must first know that the type has one.
    // enum_releases checks it for enums, and struct_key gives a key whose name is an identifier in
    // the struct table.
    std::string name = (release ? "vyr_free_" : "vyr_copy_") + *spelling(cx, type);
    Tables& tables = cx.tables;
    if (tables.value_helper_names.insert(name).second) {
        // Just one of the two flags is set, and emit_value_helpers chooses the body and the
        // prototype by it. The show flag is false for both kinds.
        tables.value_helpers.push_back(ValueHelperRequest{name, false, type, release, !release});
    }
    return name;
}

// The C type that holds values of `type`.
std::string c_type_of(GenerationContext& cx, const Type& type) {
    return std::string(c_type_name(cx, type));
}

// A value stored in an enum payload field `field` of declared type `type`
// in enum `enum_name`: the enum itself and Box<T> are held by address.
struct Stored {
    Type type;
    std::string value;
};
Stored enum_payload(GenerationContext& cx, const std::string& enum_name, const Type& type,
                    const std::string& field) {
    // This test comes first because a payload of the enum's own type looks like a plain value in
    // the language but is a pointer in C. A field a.data.V.f0 of that type becomes (*a.data.V.f0),
    // and the type is kept, so the comparison or printing calls the same helper again for the
    // inner value.
    if (const auto* custom = type.get_if<Type::Custom>(); custom && custom->name == enum_name) {
        return {type, "(*" + field + ")"};
    }
    if (sema::generic_base(type) == "Box") {
        const auto* args = sema::generic_args(type);
        if (!args || args->size() != 1) refuse_type("`==` or printing", type);
        // The field is cast to a pointer to the boxed type before it is read, so the text does not
        // depend on the pointer type the field is declared with.
        return {args->front(), "(*(" + c_type_of(cx, args->front()) + "*)(" + field + "))"};
    }
    if (const auto* ref = type.get_if<Type::Ref>()) {
        return {*ref->inner, "(*" + field + ")"};
    }
    return {type, field};
}

// The element slot `i` of a tuple value `v` of element type `element`.
std::string tuple_element(GenerationContext& cx, const Type& element, const std::string& v,
                          std::size_t i) {
    std::string c = c_type_of(cx, element);
    // C has no values of type void, so a slot without a usable C type is read as an int64_t.
    if (c.empty() || c_is_void(c)) c = "int64_t";
    return tuple_slot_value(c, v + ".f" + std::to_string(i));
}

std::string vec_element(GenerationContext& cx, const Type& element, const std::string& v,
                        const std::string& i) {
    // The runtime gives the address of an element without its type, so the text casts that address
    // and reads through it. The index is cast because the loop in equality_body counts with a
    // uint64_t.
    return "(*(" + c_type_of(cx, element) + "*)rt_vec_get_val(" + v + ", (int64_t)" + i + "))";
}

// The payload of Some, Ok or Err of type `payload` in the holder `v`.
std::string held_payload(GenerationContext& cx, const Type& payload, const std::string& v) {
    // The load needs the C type of the payload, and an unknown type has none to give, so
    // generation is refused here with a message about the payload.
    if (payload.is<Type::Unknown>())
        refuse(
            "`==` or printing of an Option or Result whose "
            "payload type is not known");
    return payload_load(c_type_of(cx, payload), v);
}

// "a && b && ..." of the tests, "1" when there are none.
std::string all_of(const std::vector<std::string>& tests) {
    // A struct without fields leaves no tests, and any two of its values are then equal. Otherwise
    // the C operator stops at the first test that fails, so later parts are not compared.
    if (tests.empty()) return "1";
    std::string all;
    for (const std::string& test : tests) all += (all.empty() ? "" : " && ") + test;
    return all;
}

// The display name may carry a module path, and printing wants its last part alone. The dot is cut
// first, then the double colon: geo.Point is cut after position 3 and geo::Point after positions 3
// and 4, and both leave Point. A name with neither separator stays whole.
std::string struct_display_name(GenerationContext& cx, const Type& type) {
    std::string name = display_name(cx, type.as<Type::Custom>().name);
    for (const char* separator : {".", "::"}) {
        const auto at = name.rfind(separator);
        if (at != std::string::npos) name = name.substr(at + std::string(separator).size());
    }
    return name;
}

// A C string literal of `text` (an identifier or fixed punctuation).
std::string literal(const std::string& text) {
    // Nothing is escaped, so a quote, a backslash or a line break in the text would end or change
    // the C literal.
    return "\"" + text + "\"";
}

// The text is a complete statement with a space behind it, so callers can join such pieces on one
// line. With fputs a percent sign in the text is printed as it is, which a format string would not
// allow.
std::string put(const std::string& text, const std::string& stream) {
    return "fputs(" + literal(text) + ", " + stream + "); ";
}

// ---------------------------------------------------------------- equality

std::string equality_body(GenerationContext& cx, const Type& type) {
    // The shape can be read without a test because request refuses a type without a spelling, and
    // a type with a spelling has a shape.
    const Shape shape = *shape_of(cx, type);
    switch (shape.kind) {
        case Kind::Struct: {
            std::vector<std::string> tests;
            // The table entry exists, since shape_of answers Struct just for names it found there.
            // The C names come from c_ident, as a field's name in the language need not be usable
            // in C.
            for (const auto& [field, field_type] :
                 *struct_defs_find(cx, type.as<Type::Custom>().name)) {
                const std::string name = c_ident(field);
                tests.push_back(value_equality(cx, field_type, "a." + name, "b." + name));
            }
            return "    return " + all_of(tests) + ";\n";
        }
        case Kind::Enum: {
            const std::string& e = type.as<Type::Custom>().name;
            // The tags are compared before any payload is read, so inside the switch both values
            // are known to be of the same variant and the same member can be read from each.
            // Variants without payloads get no case and fall to the default, where equal tags
            // already mean equal values.
            std::string body = "    if (a.tag != b.tag) return 0;\n    switch (a.tag) {\n";
            const auto variants = enum_variants(cx, e);
            for (const auto& [variant, payloads] : *variants) {
                if (payloads.empty()) continue;
                std::vector<std::string> tests;
                for (std::size_t i = 0; i < payloads.size(); ++i) {
                    const std::string field = ".data." + variant_member(variant) + ".f" + std::to_string(i);
                    const Stored left = enum_payload(cx, e, payloads[i], "a" + field);
                    const Stored right = enum_payload(cx, e, payloads[i], "b" + field);
                    // Both sides come from the same declared payload type, so the type found for
                    // the left one serves for the right one too.
                    tests.push_back(value_equality(cx, left.type, left.value, right.value));
                }
                body += "    case " + variant_tag(cx, e, variant) + ": return " + all_of(tests) + ";\n";
            }
            return body + "    default: return 1;\n    }\n";
        }
        case Kind::Option:
            // Two None values return before the payload is loaded, because a None has no payload
            // to load. After the first two lines both values are known to be Some.
            return "    if (a.tag != b.tag) return 0;\n    if (a.tag == OPTION_NONE) return 1;\n"
                   "    return " +
                   value_equality(cx, shape.parts[0], held_payload(cx, shape.parts[0], "a"),
                                  held_payload(cx, shape.parts[0], "b")) +
                   ";\n";
        case Kind::Result:
            // Once the tags are known to be equal, testing the tag of a alone decides for both.
            // The Ok payloads are compared with the first part's type and the Err payloads with
            // the second's.
            return "    if (a.tag != b.tag) return 0;\n    if (a.tag == RESULT_OK) return " +
                   value_equality(cx, shape.parts[0], held_payload(cx, shape.parts[0], "a"),
                                  held_payload(cx, shape.parts[0], "b")) +
                   ";\n    return " +
                   value_equality(cx, shape.parts[1], held_payload(cx, shape.parts[1], "a"),
                                  held_payload(cx, shape.parts[1], "b")) +
                   ";\n";
        case Kind::Tuple: {
            std::vector<std::string> tests;
            for (std::size_t i = 0; i < shape.parts.size(); ++i) {
                tests.push_back(value_equality(cx, shape.parts[i],
                                               tuple_element(cx, shape.parts[i], "a", i),
                                               tuple_element(cx, shape.parts[i], "b", i)));
            }
            return "    return " + all_of(tests) + ";\n";
        }
        case Kind::Vec:
            // Comparing the lengths first keeps the index within both vectors, and two empty
            // vectors skip the loop and are equal. The text "i" given to vec_element names this
            // loop's variable; an element that is itself a vector is compared in its own helper,
            // so the two counters do not meet.
            return "    if (a.len != b.len) return 0;\n"
                   "    for (uint64_t i = 0; i < a.len; i++) {\n        if (!" +
                   value_equality(cx, shape.parts[0], vec_element(cx, shape.parts[0], "a", "i"),
                                  vec_element(cx, shape.parts[0], "b", "i")) +
                   ") return 0;\n    }\n    return 1;\n";
        // Numbers, Bool, Char and String are compared inline by value_equality, which also refuses
        // maps, so it asks for no helper of these kinds.
        default:
            refuse_type("`==`", type);
    }
}

// ---------------------------------------------------------------- printing

// Statements printing the parts `values` (of `types`) separated by ", ",
// each after its label (a field name and ": ") when there are labels.
std::string show_parts(GenerationContext& cx, const std::vector<Type>& types,
                       const std::vector<std::string>& values,
                       const std::vector<std::string>& labels) {
    // The pieces write to f, the name prototype gives the stream parameter of a show helper. The
    // labels must be empty or as many as the types. With labels x and y the text printed is x: 1,
    // y: 2, the comma and the next label going out in one fputs. Values in here are quoted, so a
    // String holding a comma stays apart from the separators.
    std::string body;
    for (std::size_t i = 0; i < types.size(); ++i) {
        std::string label = i ? ", " : "";
        if (!labels.empty()) label += labels[i] + ": ";
        if (!label.empty()) body += put(label, "f");
        body += show_value(cx, types[i], "f", values[i], true);
    }
    return body;
}

// Statements printing `name`, then the parts in parentheses, or in braces
// with their labels when there are labels, or nothing more without parts.
std::string show_named(GenerationContext& cx, const std::string& name,
                       const std::vector<Type>& types, const std::vector<std::string>& values,
                       const std::vector<std::string>& labels) {
    // With the name Point and the labels x and y this prints Point { x: 1, y: 2 }, and with the
    // name Some and no labels Some(1). The labels alone decide between braces and parentheses.
    if (types.empty()) return put(name, "f");
    const bool braces = !labels.empty();
    return put(name + (braces ? " { " : "("), "f") + show_parts(cx, types, values, labels) +
           put(braces ? " }" : ")", "f");
}

std::string show_body(GenerationContext& cx, const Type& type) {
    const Shape shape = *shape_of(cx, type);
    switch (shape.kind) {
        case Kind::Struct: {
            std::vector<Type> types;
            std::vector<std::string> values, labels;
            for (const auto& [field, field_type] :
                 *struct_defs_find(cx, type.as<Type::Custom>().name)) {
                types.push_back(field_type);
                values.push_back("v." + c_ident(field));
                // The label keeps the field's name from the language, while the value beside it
                // uses the C identifier, which may differ.
                labels.push_back(field);
            }
            const std::string name = struct_display_name(cx, type);
            // Handled here because show_named prints just the bare name when there are no parts,
            // as it does for a variant without payloads.
            if (types.empty()) return "    " + put(name + " {}", "f") + "\n";
            return "    " + show_named(cx, name, types, values, labels) + "\n";
        }
        case Kind::Enum: {
            const std::string& e = type.as<Type::Custom>().name;
            std::string body = "    switch (v.tag) {\n";
            const auto variants = enum_variants(cx, e);
            // In contrast to equality, a variant without payloads gets a case here too, since its
            // name still has to be printed.
            for (const auto& [variant, payloads] : *variants) {
                std::vector<Type> types;
                std::vector<std::string> values;
                for (std::size_t i = 0; i < payloads.size(); ++i) {
                    const Stored stored = enum_payload(
                        cx, e, payloads[i], "v.data." + variant_member(variant) + ".f" + std::to_string(i));
                    types.push_back(stored.type);
                    values.push_back(stored.value);
                }
                std::vector<std::string> labels =
                    variant_fields_get(cx, e, variant).value_or(std::vector<std::string>{});
                // A tuple variant's fields are named by position.
                bool positional = labels.size() != types.size();
                // One label that spells its own position is enough to show the whole variant in
                // parentheses: f0 in first place ends the loop with positional set. Labels x and y
                // leave it unset, so the variant is shown in braces. When the counts differ the
                // loop does not run, which keeps show_parts from reading past the labels.
                for (std::size_t i = 0; !positional && i < labels.size(); ++i) {
                    positional = labels[i] == "f" + std::to_string(i);
                }
                if (positional) labels.clear();
                body += "    case " + variant_tag(cx, e, variant) + ": " +
                        show_named(cx, variant, types, values, labels) + "break;\n";
            }
            return body + "    default: break;\n    }\n";
        }
        case Kind::Option:
            // The early return for None keeps the payload from being loaded where there is none.
            return "    if (v.tag == OPTION_NONE) { " + put("None", "f") + "return; }\n    " +
                   show_named(cx, "Some", {shape.parts[0]}, {held_payload(cx, shape.parts[0], "v")},
                              {}) +
                   "\n";
        case Kind::Result:
            return "    if (v.tag == RESULT_OK) { " +
                   show_named(cx, "Ok", {shape.parts[0]}, {held_payload(cx, shape.parts[0], "v")},
                              {}) +
                   "return; }\n    " +
                   show_named(cx, "Err", {shape.parts[1]}, {held_payload(cx, shape.parts[1], "v")},
                              {}) +
                   "\n";
        case Kind::Tuple: {
            std::vector<std::string> values;
            for (std::size_t i = 0; i < shape.parts.size(); ++i) {
                values.push_back(tuple_element(cx, shape.parts[i], "v", i));
            }
            // The empty name leaves just the parentheses, so a tuple of 1 and the String a prints
            // (1, "a").
            return "    " + show_named(cx, "", shape.parts, values, {}) + "\n";
        }
        // show_value prints numbers, Strings, vectors and maps with inline statements, so it
        // queues no show helper of these kinds.
        default:
            refuse_type("printing", type);
    }
}

// ---------------------------------------------------------------- release

// Whether `payload`, a payload of enum `e`, is the enum itself, which the
// value holds by the address of a heap box of its own.
bool is_self_payload(const std::string& e, const Type& payload) {
    const auto* custom = payload.get_if<Type::Custom>();
    return custom && custom->name == e && custom->args.size() == 0;
}

// Whether a value of `type` holds anything its release helper frees: a
// program enum with a String payload, a payload holding the enum itself,
// or an enum payload (held in place) that does.
bool enum_releases(GenerationContext& cx, const Type& type) {
    const auto shape = shape_of(cx, type);
    // The spelling is part of the answer because a release helper is named by it. A true result
    // therefore lets request_helper read the spelling without testing it.
    if (!shape || shape->kind != Kind::Enum || !spelling(cx, type)) return false;
    const std::string& e = type.as<Type::Custom>().name;
    const auto variants = enum_variants(cx, e);
    for (const auto& [variant, payloads] : *variants) {
        for (const Type& payload : payloads) {
            // The payload of the enum's own type must be found before the recursive call below:
            // for a list-like enum it answers at once, where looking into that payload would ask
            // the same question again without end.
            if (payload.is<Type::String>() || is_self_payload(e, payload)) return true;
            // Enums held in place nest without a cycle: C gives each a size.
            if (enum_releases(cx, payload)) return true;
        }
    }
    return false;
}

// A switch over the variant of the enum value `*v` (`v` a pointer, or the
// value itself when `by_value`) running, for each payload its release helper
// frees, the statements `step` gives: for a String, for the enum itself (by
// the address of its box) or for another enum held in place.
enum class PayloadKind { String, Self, Nested };
std::string payload_switch(
    GenerationContext& cx, const Type& type, bool by_value,
    const std::function<std::string(PayloadKind, const Type&, const std::string&)>& step) {
    const std::string& e = type.as<Type::Custom>().name;
    const std::string v = by_value ? "v." : "v->";
    std::string body = "    switch (" + v + "tag) {\n";
    const auto variants = enum_variants(cx, e);
    // Release and copy both take their steps from this walk, and its tests are those of
    // enum_releases. That is what makes a copy own the same parts that the release helper later
    // frees; a payload kind added in one of these places has to be added in the other as well.
    for (const auto& [variant, payloads] : *variants) {
        std::string steps;
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            const std::string field = v + "data." + variant_member(variant) + ".f" + std::to_string(i);
            if (payloads[i].is<Type::String>()) {
                steps += step(PayloadKind::String, payloads[i], field);
            } else if (is_self_payload(e, payloads[i])) {
                steps += step(PayloadKind::Self, payloads[i], field);
            } else if (enum_releases(cx, payloads[i])) {
                // Payloads held through a Box or a reference have no enum shape, so they give no
                // step: release leaves them alone and a copy shares them.
                steps += step(PayloadKind::Nested, payloads[i], field);
            }
        }
        // A variant that holds nothing to free gets no case and goes to the default.
        if (!steps.empty()) body += "    case " + variant_tag(cx, e, variant) + ": " + steps + "break;\n";
    }
    return body + "    default: break;\n    }\n";
}

std::string release_body(GenerationContext& cx, const Type& type) {
    // The value is passed by address, so that the helper works on the owner's own fields and the
    // runtime gets the address of the String itself.
    return payload_switch(cx, type, false,
                          [&](PayloadKind kind, const Type& payload, const std::string& field) {
                              switch (kind) {
                                  case PayloadKind::String:
                                      return "rt_string_release(&" + field + "); ";
                                  case PayloadKind::Self:
                                      // The box's contents are released first and the box after
                                      // them, because nothing in it may be read once it is freed.
                                      // The helper calls itself here, so a chain of three nested
                                      // values is three calls deep, and a null address ends it.
                                      // The field keeps its old address afterwards, so a value
                                      // must be released just once.
                                      return "if (" + field + ") { " +
                                             request_helper(cx, HelperKind::Release, type) + "(" +
                                             field + "); free(" + field + "); } ";
                                  case PayloadKind::Nested:
                                      break;
                              }
                              // The nested enum lies inside this value rather than in a box, so
                              // its parts are released by its own helper and there is no block to
                              // free.
                              return request_helper(cx, HelperKind::Release, payload) + "(&" +
                                     field + "); ";
                          });
}

// A copy of `v` whose Strings, enums and boxes (those its release helper
// frees) are its own.
std::string copy_body(GenerationContext& cx, const Type& type) {
    // The parameter v is already a plain C copy of the caller's value, with the same addresses in
    // it. Each step replaces one shared part by a new one, and v is returned at the end. Without
    // these steps, releasing both the value and its copy would free the same memory twice.
    const std::string c = c_type_of(cx, type);
    return payload_switch(
               cx, type, true,
               [&](PayloadKind kind, const Type& payload, const std::string& field) {
                   switch (kind) {
                       case PayloadKind::String:
                           return field + " = rt_string_copy(" + field + "); ";
                       case PayloadKind::Self:
                           // The old box is read before the field is overwritten: the new box
                           // first receives a full copy of what the old one holds, and then its
                           // address replaces the old one in v. The caller's box is not changed.
                           return "if (" + field + ") { " + c + "* box = (" + c +
                                  "*)malloc(sizeof(" + c + ")); *box = " +
                                  request_helper(cx, HelperKind::Copy, type) + "(*" + field +
                                  "); " + field + " = box; } ";
                       case PayloadKind::Nested:
                           break;
                   }
                   return field + " = " + request_helper(cx, HelperKind::Copy, payload) + "(" +
                          field + "); ";
               }) +
           "    return v;\n";
}

// ---------------------------------------------------------------- structs

// The type a struct's helpers are keyed by: its C name, which tells apart
// the instances of a generic struct, with no arguments.
std::optional<Type> struct_key(GenerationContext& cx, const Type& type) {
    // A reference or pointer to a struct does not own it, so it gets no key and its struct is
    // neither freed nor copied through it.
    if (type.is<Type::Ref>() || type.is<Type::Ptr>()) return std::nullopt;
    const std::string c = c_type_of(cx, type);
    if (!is_identifier(c) || !struct_defs_contains(cx, c)) return std::nullopt;
    return Type::custom(c);
}

// Declared ahead because field_release asks it about structs in fields, while its own answer comes
// from released_fields, which calls field_release for each field.
bool struct_releases(GenerationContext& cx, const Type& key);

// What the release helper of a struct frees of a field of declared type
// `type`, and the type of the helper that frees it when that is one.
struct FieldRelease {
    StructPart part = StructPart::Kept;
    // For an enum or struct this is the type whose helper is called. For a String or vector it is
    // the field's declared type, which holds_string_elements reads to find the element type. It
    // means nothing when the part is Kept.
    Type helper;
};
FieldRelease field_release(GenerationContext& cx, const Type& type) {
    if (type.is<Type::Ref>() || type.is<Type::Ptr>()) return {};
    const std::string c = c_type_of(cx, type);
    // Strings and vectors are told by their C type rather than by the way the language spells
    // them, so every spelling that leads to the same C type is treated alike.
    if (c_is_string(c)) return {StructPart::String, type};
    if (c_is_vector(c)) return {StructPart::Vector, type};
    if (enum_releases(cx, type)) return {StructPart::Enum, type};
    // Structs held in place nest without a cycle: C gives each a size.
    if (const auto key = struct_key(cx, type); key && struct_releases(cx, *key))
        return {StructPart::Struct, *key};
    return {};
}

// The fields of the struct `key` names that its release helper frees.
std::vector<std::pair<std::string, FieldRelease>> released_fields(GenerationContext& cx,
                                                                  const Type& key) {
    // Both the release and the copy of a struct are written from this list, so a field is given a
    // copy of its own exactly when the release helper frees it. Kept fields are left out, and a
    // name missing from the struct table gives an empty list.
    std::vector<std::pair<std::string, FieldRelease>> parts;
    const FieldList* fields = struct_defs_find(cx, key.as<Type::Custom>().name);
    if (!fields) return parts;
    for (const auto& [field, type] : *fields) {
        FieldRelease release = field_release(cx, type);
        if (release.part != StructPart::Kept) parts.emplace_back(c_ident(field), std::move(release));
    }
    return parts;
}

bool struct_releases(GenerationContext& cx, const Type& key) {
    return !released_fields(cx, key).empty();
}

// Statements freeing the field `field` (a C lvalue) as `release` says.
std::string field_release_text(GenerationContext& cx, const FieldRelease& release,
                               const std::string& field) {
    switch (release.part) {
        case StructPart::String:
            return "rt_string_release(&" + field + "); ";
        case StructPart::Vector:
            return "rt_vec_release(&" + field + "); ";
        case StructPart::Enum:
        case StructPart::Struct:
            // The call is written without a declaration, which is enough inside another helper,
            // since emit_value_helpers puts the prototypes before the bodies. In an ordinary
            // function the declaration must come first, as struct_field_release_text arranges.
            return request_helper(cx, HelperKind::Release, release.helper) + "(&" + field + "); ";
        case StructPart::Kept:
            break;
    }
    return "";
}

// The value `value` of a field, copied so that the copy holds of its own
// what `release` frees.
std::string field_copy_text(GenerationContext& cx, const FieldRelease& release,
                            const std::string& value) {
    switch (release.part) {
        case StructPart::String:
            return "rt_string_copy(" + value + ")";
        case StructPart::Vector:
            return "rt_vec_clone(" + value + ")";
        case StructPart::Enum:
        case StructPart::Struct:
            return request_helper(cx, HelperKind::Copy, release.helper) + "(" + value + ")";
        case StructPart::Kept:
            break;
    }
    return value;
}

// Whether a field `release` frees is a vector of Strings.
bool holds_string_elements(const FieldRelease& release) {
    const auto element = release.part == StructPart::Vector ? sema::vector_element(release.helper)
                                                            : std::nullopt;
    return element && element->is<Type::String>();
}

// With `elements`, the Strings of its vector fields of Strings go with
// their blocks.
std::string struct_release_body(GenerationContext& cx, const Type& key, bool elements) {
    // For a field names that is a vector of Strings, the text is rt_vec_release_strings(&v->names)
    // with elements and rt_vec_release(&v->names) without. The flag reaches this struct's own
    // fields alone: a struct held in a field is still released by its plain helper.
    std::string body = "    ";
    for (const auto& [field, release] : released_fields(cx, key)) {
        body += elements && holds_string_elements(release)
                    ? "rt_vec_release_strings(&v->" + field + "); "
                    : field_release_text(cx, release, "v->" + field);
    }
    return body + "\n";
}

std::string struct_copy_body(GenerationContext& cx, const Type& key) {
    // As in copy_body, v is the helper's own parameter. Fields that are not in the list keep the
    // plain C copy they already have in it.
    std::string body = "    ";
    for (const auto& [field, release] : released_fields(cx, key))
        body += "v." + field + " = " + field_copy_text(cx, release, "v." + field) + "; ";
    return body + "\n    return v;\n";
}

// Enum and struct requests carry the same release and copy flags, so the shape of the type has to
// tell which writer makes the body.
bool is_struct_helper(GenerationContext& cx, const ValueHelperRequest& helper) {
    const auto shape = shape_of(cx, helper.type);
    return shape && shape->kind == Kind::Struct;
}

std::string prototype(GenerationContext& cx, const ValueHelperRequest& helper) {
    // This request carries the type String and no flag, so without an early test it would be taken
    // for an equality helper. The parameter names a, b, v and f in these prototypes are the ones
    // the bodies are written with.
    if (helper.name == order_helper) return "int " + helper.name + "(rt_string_t a, rt_string_t b)";
    const std::string c = c_type_of(cx, helper.type);
    if (helper.release) return "void " + helper.name + "(" + c + "* v)";
    if (helper.copy) return c + " " + helper.name + "(" + c + " v)";
    if (helper.show) return "void " + helper.name + "(FILE* f, " + c + " v)";
    return "int " + helper.name + "(" + c + " a, " + c + " b)";
}

// The declaration a function body needs before calling a helper: the
// helpers are defined after every function of the file.
std::string declaration(GenerationContext& cx, const std::string& name, bool show,
                        const Type& type) {
    const std::string c = name == order_helper ? "rt_string_t" : c_type_of(cx, type);
    if (show) return "void " + name + "(FILE*, " + c + "); ";
    return "int " + name + "(" + c + ", " + c + "); ";
}

// The three texts go before the left operand, between the two, and after the right one. For a
// helper N, the operator ! and no pointers they make ({ int N(C, C); !N((a), (b)); }), and for the
// operator < they make N((a), (b)) < 0. A pointer operand is read through a star. Each operand is
// a function argument, so it is evaluated once even where the helper reads it many times.
OperandTexts call_texts(const std::string& name, const std::string& declared, const std::string& op,
                        bool left_pointer, bool right_pointer) {
    return {"({ " + declared + (op == "!" ? "!" : "") + name + (left_pointer ? "(*(" : "(("),
            "), " + std::string(right_pointer ? "*(" : "("),
            "))" + (op == "!" || op.empty() ? "" : " " + op + " 0") + "; })"};
}

std::string value_equality(GenerationContext& cx, const Type& type, const std::string& a,
                           const std::string& b) {
    const auto shape = shape_of(cx, type);
    if (!shape) refuse_type("`==`", type);
    switch (shape->kind) {
        case Kind::Int:
        case Kind::Float:
        case Kind::Bool:
        case Kind::Char:
            // The parentheses let callers put a negation in front or join tests with &&. For Float
            // this is the C comparison, so a NaN is unequal to itself, and so is a struct or tuple
            // that holds one.
            return "(" + a + " == " + b + ")";
        case Kind::String:
            return "rt_string_eq(" + a + ", " + b + ")";
        case Kind::Map:
            // A map has both a shape and a spelling, so request would accept it. It is refused
            // here, where the message can also explain a map found deep inside the type being
            // compared.
            throw GenerationError("`==` compares values holding a map (" + type_text(type) +
                                  "), and maps have no value equality");
        default:
            return request(cx, false, type) + "(" + a + ", " + b + ")";
    }
}

std::string show_value(GenerationContext& cx, const Type& type, const std::string& stream,
                       const std::string& value, bool quoted) {
    const auto shape = shape_of(cx, type);
    // A function has no shape, so without this test it would get the general refusal below instead
    // of the message that says why.
    if (!shape && type.is<Type::Func>()) {
        throw GenerationError(
            "printing a value that holds a function: functions have no "
            "printed form");
    }
    if (!shape) refuse_type("printing", type);
    switch (shape->kind) {
        case Kind::Int:
            // The cast makes the argument fit the format whatever the width of the C type.
            return "fprintf(" + stream + ", \"%lld\", (long long)(" + value + ")); ";
        case Kind::Float:
            // The format prints six decimals, so 1.5 appears as 1.500000.
            return "fprintf(" + stream + ", \"%f\", (double)(" + value + ")); ";
        case Kind::Bool:
            return "fputs((" + value + ") ? \"true\" : \"false\", " + stream + "); ";
        case Kind::Char: {
            const std::string put_char = "fputc((char)(" + value + "), " + stream + "); ";
            if (!quoted) return put_char;
            return "fputc('\\'', " + stream + "); " + put_char + "fputc('\\'', " + stream + "); ";
        }
        case Kind::String: {
            const std::string bytes =
                "fwrite((" + value + ").data, 1, (size_t)(" + value + ").length, " + stream + "); ";
            if (!quoted) return bytes;
            return "fputc('\"', " + stream + "); " + bytes + "fputc('\"', " + stream + "); ";
        }
        case Kind::Vec:
            // Just the length is printed, as in VyrVec(len=3), so no helper for the element type
            // is asked for.
            return "fprintf(" + stream + ", \"VyrVec(len=%zu)\", (size_t)(" + value + ").len); ";
        case Kind::Map:
            return "fputs(\"VyrMap\", " + stream + "); ";
        default:
            return request(cx, true, type) + "(" + stream + ", " + value + "); ";
    }
}

}  // namespace

// True for the kinds compared by a generated function. Maps are left out because they cannot be
// compared and are printed as fixed text. Vectors count even though printing them takes no helper,
// which show_statements has to allow for.
bool uses_value_helper(GenerationContext& cx, const Type& type) {
    const auto shape = shape_of(cx, type);
    if (!shape) return false;
    switch (shape->kind) {
        case Kind::Struct:
        case Kind::Enum:
        case Kind::Option:
        case Kind::Result:
        case Kind::Tuple:
        case Kind::Vec:
            return true;
        default:
            return false;
    }
}

// The sources are tried in order: a type recorded for this expression, then a recorded tuple type,
// then the type found from the language. The first brings its own pointer flag, while the others
// read it from the C type. An unknown type counts as none.
std::optional<ValueType> value_type_of(GenerationContext& cx, const front::Expr& value,
                                       const std::string& c_type) {
    if (auto recorded = recorded_value_type(cx, value)) {
        return ValueType{*recorded->type, recorded->pointer};
    }
    if (const Type* tuple = recorded_tuple_type(cx, value)) {
        return ValueType{*tuple, c_is_pointer(c_type)};
    }
    auto declared = lang_type_of(cx, value);
    if (!declared || declared->is<Type::Unknown>()) return std::nullopt;
    // References are taken off because the flag beside the type already says whether the C value
    // is a pointer.
    return ValueType{sema::without_refs(*declared), c_is_pointer(c_type)};
}

bool enum_holds_released_parts(GenerationContext& cx, const Type& type) {
    return enum_releases(cx, type);
}

namespace {

// The payload types of the two sides of an Option or Result: Some or Ok,
// then None or Err (none for None).
std::pair<std::optional<Type>, std::optional<Type>> side_types(const Type& type) {
    if (is_option_type(type)) return {option_payload_type(type), std::nullopt};
    return {result_ok_type(type), result_err_type(type)};
}

// Whether a payload of `side` is one its holder may own besides the box.
bool owned_side(GenerationContext& cx, const std::optional<Type>& side) {
    return side && (side->is<Type::String>() || enum_releases(cx, *side));
}

// Enum sides are told apart because freeing or copying them needs a generated helper, with its
// declaration, where the runtime's functions do for a String.
bool enum_side(GenerationContext& cx, const std::optional<Type>& side) {
    return side && !side->is<Type::String>() && enum_releases(cx, *side);
}

// The statements freeing the box of the side whose payload type is `side`
// and whose box is boxed at all (`boxed`) of the Option or Result `*v`, and
// with `contents` what it holds.
std::string side_release(GenerationContext& cx, const std::optional<Type>& side, bool boxed,
                         bool contents) {
    // A side that is not boxed has no block to free, so it adds no statement.
    if (!boxed) return {};
    std::string release;
    if (contents && side && side->is<Type::String>()) {
        release = "rt_string_release((rt_string_t*)v->data.ptr_val); ";
    } else if (contents && enum_side(cx, side)) {
        release = request_helper(cx, HelperKind::Release, *side) + "((" + c_type_of(cx, *side) +
                  "*)v->data.ptr_val); ";
    }
    // What the box holds is released before the box, while it can still be read. The box is freed
    // even when contents is false, which is how a holder gives up the box but leaves the payload
    // to another owner.
    return "if (v->data.ptr_val) { " + release + "free(v->data.ptr_val); } ";
}

std::string box_release_body(GenerationContext& cx, const ValueHelperRequest& helper) {
    const auto [set, clear] = side_types(helper.type);
    const auto sides = boxed_sides(cx, helper.type);
    // The size text "0" marks a side without a box.
    const bool set_boxed = sides && sides->set_size != "0";
    const bool clear_boxed = sides && sides->clear_size != "0";
    // One tag test serves Options and Results, which needs OPTION_SOME and RESULT_OK to have the
    // same value. Bit 1 of box_sides stands for the contents of Some or Ok, bit 2 for those of
    // None or Err: a value of 3 releases both, and 1 releases an Ok payload but just the box of an
    // Err.
    return "    if (v->tag == OPTION_SOME) { " +
           side_release(cx, set, set_boxed, (helper.box_sides & 1) != 0) + "} else { " +
           side_release(cx, clear, clear_boxed, (helper.box_sides & 2) != 0) + "}\n";
}

}  // namespace

// A type that is neither an Option nor a Result has no sides, and the empty answer is given before
// side_types is asked about it.
StringSides payload_owned_sides(GenerationContext& cx, const Type& type) {
    if (!is_option_type(type) && !is_result_type(type)) return {};
    const auto [set, clear] = side_types(type);
    return StringSides{owned_side(cx, set), owned_side(cx, clear)};
}

std::string payload_owned_copied_text(GenerationContext& cx, const Type& type,
                                      const std::string& value_text) {
    const auto [set, clear] = side_types(type);
    // When neither side holds an enum with parts to copy, the simpler text that copies Strings is
    // enough.
    if (!enum_side(cx, set) && !enum_side(cx, clear)) {
        return payload_strings_copied_text(type, value_text);
    }
    const std::string holder = is_option_type(type) ? "VyrOption" : "VyrResult";
    // The value is stored in _poc first, so its text is evaluated once although the tag and the
    // payload are read several times.
    std::string text = "({ " + holder + " _poc = (" + value_text + "); ";
    auto copy_side = [&](const std::optional<Type>& side, const char* tag) {
        if (side && side->is<Type::String>()) {
            text += "rt_payload_copy_string_when(_poc.tag, &_poc.data, " + std::string(tag) + "); ";
        } else if (enum_side(cx, side)) {
            const std::string held = "(*(" + c_type_of(cx, *side) + "*)_poc.data.ptr_val)";
            // The copied enum is written back into the same box, so the box must already belong to
            // this value: another holder of it would see the change. The tag and the address are
            // both tested before the box is read. The optional text can be read directly because
            // enum_side has found that the enum has parts to copy.
            text += "if (_poc.tag == " + std::string(tag) + " && _poc.data.ptr_val) " + held +
                    " = " + *enum_copied_text(cx, *side, held) + "; ";
        }
    };
    copy_side(set, "RESULT_OK");
    copy_side(clear, "RESULT_ERR");
    return text + "_poc; })";
}

std::optional<ReleaseHelper> payload_owned_box_cleanup(GenerationContext& cx, const Type& type,
                                                       StringSides freed) {
    const auto [set, clear] = side_types(type);
    const bool set_enum = freed.set && enum_side(cx, set);
    const bool clear_enum = freed.clear && enum_side(cx, clear);
    // With no enum to free, the cleanup needs no generated helper and thus no declaration. An
    // empty name means that there is no such cleanup for this type.
    if (!set_enum && !clear_enum) {
        std::string name = payload_string_box_cleanup(cx, type, freed);
        if (name.empty()) return std::nullopt;
        return ReleaseHelper{std::move(name), ""};
    }
    const auto spelled = spelling(cx, type);
    if (!boxed_sides(cx, type) || !spelled) return std::nullopt;
    // A side counts when the caller wants it freed and its payload is one that can be owned. For a
    // Result of String and an enum with the C name E, both freed, the mask is 1 | 2 = 3 and the
    // name vyr_free_box3_RsN1E. The mask is in the name because the same type needs different
    // bodies for different owners.
    const int mask = (freed.set && owned_side(cx, set) ? 1 : 0) |
                     (freed.clear && owned_side(cx, clear) ? 2 : 0);
    std::string name = "vyr_free_box" + std::to_string(mask) + "_" + *spelled;
    Tables& tables = cx.tables;
    if (tables.value_helper_names.insert(name).second) {
        ValueHelperRequest request{name, false, type, true, false};
        // The mask is not 0 here, since at least one enum side is freed, and emit_value_helpers
        // recognizes this kind of request by that.
        request.box_sides = mask;
        tables.value_helpers.push_back(std::move(request));
    }
    std::string declaration = "void " + name + "(" + c_type_of(cx, type) + "*); ";
    return ReleaseHelper{std::move(name), std::move(declaration)};
}

std::optional<ReleaseHelper> enum_release_helper(GenerationContext& cx, const Type& type) {
    if (!enum_releases(cx, type)) return std::nullopt;
    std::string name = request_helper(cx, HelperKind::Release, type);
    // The helper is defined after the functions of the file, so the caller must place this
    // declaration before it uses the name.
    std::string declaration = "void " + name + "(" + c_type_of(cx, type) + "*); ";
    return ReleaseHelper{std::move(name), std::move(declaration)};
}

std::optional<std::string> enum_copied_text(GenerationContext& cx, const Type& type,
                                            const std::string& value) {
    // No text means that the enum owns nothing, so a plain C assignment already copies it fully.
    if (!enum_releases(cx, type)) return std::nullopt;
    const std::string name = request_helper(cx, HelperKind::Copy, type);
    const std::string c = c_type_of(cx, type);
    // The block declares the helper and calls it within one expression, so it can stand wherever a
    // value can. For the C name E and the value x it is ({ E vyr_copy_N1E(E); vyr_copy_N1E(x); }).
    return "({ " + c + " " + name + "(" + c + "); " + name + "(" + value + "); })";
}

std::optional<ReleaseHelper> struct_release_helper(GenerationContext& cx, const Type& type) {
    const auto key = struct_key(cx, type);
    if (!key || !struct_releases(cx, *key)) return std::nullopt;
    // The helper is asked for by the key and not by the type given, so each instance of a generic
    // struct gets one of its own.
    std::string name = request_helper(cx, HelperKind::Release, *key);
    std::string declaration = "void " + name + "(" + c_type_of(cx, *key) + "*); ";
    return ReleaseHelper{std::move(name), std::move(declaration)};
}

std::optional<ReleaseHelper> struct_element_release_helper(GenerationContext& cx,
                                                           const Type& type) {
    const auto key = struct_key(cx, type);
    if (!key) return std::nullopt;
    const auto fields = released_fields(cx, *key);
    // Without a vector of Strings among the struct's own fields this helper would do the same as
    // the plain one, so none is given.
    if (std::none_of(fields.begin(), fields.end(),
                     [](const auto& field) { return holds_string_elements(field.second); })) {
        return std::nullopt;
    }
    // The separate prefix lets a file hold both release helpers of one struct: this one also frees
    // the Strings in the vectors, the plain one frees just the vectors' blocks.
    std::string name = "vyr_free_elems_" + *spelling(cx, *key);
    if (cx.tables.value_helper_names.insert(name).second) {
        ValueHelperRequest request{name, false, *key, true, false};
        request.elements = true;
        cx.tables.value_helpers.push_back(std::move(request));
    }
    std::string declaration = "void " + name + "(" + c_type_of(cx, *key) + "*); ";
    return ReleaseHelper{std::move(name), std::move(declaration)};
}

std::optional<std::string> struct_copied_text(GenerationContext& cx, const Type& type,
                                              const std::string& value) {
    const auto key = struct_key(cx, type);
    // As with enums, no text means that a plain C assignment is enough. A type that is not a
    // struct of the program gives none either.
    if (!key || !struct_releases(cx, *key)) return std::nullopt;
    const std::string name = request_helper(cx, HelperKind::Copy, *key);
    const std::string c = c_type_of(cx, *key);
    return "({ " + c + " " + name + "(" + c + "); " + name + "(" + value + "); })";
}

// The list lets a caller free or copy a struct field by field: each entry can be handed to
// struct_field_release_text or struct_field_copy_text. It is empty for a type without a key and
// for a struct that owns nothing.
std::vector<StructField> struct_released_fields(GenerationContext& cx, const Type& type) {
    std::vector<StructField> fields;
    const auto key = struct_key(cx, type);
    if (!key) return fields;
    for (const auto& [field, release] : released_fields(cx, *key))
        fields.push_back(StructField{field, release.part, release.helper});
    return fields;
}

std::string struct_field_release_text(GenerationContext& cx, const StructField& field,
                                      const std::string& place) {
    // A helper is defined after the functions of the file: declared first.
    std::string declared;
    // Strings and vectors are freed by functions of the runtime, so just the enum and struct
    // helpers have to be declared here.
    if (field.part == StructPart::Enum || field.part == StructPart::Struct) {
        const std::string name = request_helper(cx, HelperKind::Release, field.type);
        declared = "void " + name + "(" + c_type_of(cx, field.type) + "*); ";
    }
    return declared + field_release_text(cx, FieldRelease{field.part, field.type}, place);
}

std::string struct_field_copy_text(GenerationContext& cx, const StructField& field,
                                   const std::string& value) {
    const std::string copied = field_copy_text(cx, FieldRelease{field.part, field.type}, value);
    if (field.part != StructPart::Enum && field.part != StructPart::Struct) return copied;
    // The copied text above has already asked for this helper, so asking again adds nothing and
    // gives the same name for the declaration.
    const std::string name = request_helper(cx, HelperKind::Copy, field.type);
    const std::string c = c_type_of(cx, field.type);
    return "({ " + c + " " + name + "(" + c + "); " + copied + "; })";
}

OperandTexts equality_texts(GenerationContext& cx, const Type& type, bool left_pointer,
                            bool right_pointer, bool negated) {
    // Numbers, Bool, Char and String are refused as well as types without a shape: they have no
    // helper to call, so the caller has to compare them in another way.
    if (!uses_value_helper(cx, type)) refuse_type("`==`", type);
    const std::string name = request(cx, false, type);
    return call_texts(name, declaration(cx, name, false, type), negated ? "!" : "", left_pointer,
                      right_pointer);
}

OperandTexts string_order_texts(GenerationContext& cx, const std::string& op, bool left_pointer,
                                bool right_pointer) {
    Tables& tables = cx.tables;
    // The order helper has a fixed name and is not made from a type's spelling, so it is queued
    // here directly. It goes into the same set and list and is written once like the others.
    if (tables.value_helper_names.insert(order_helper).second) {
        tables.value_helpers.push_back(
            ValueHelperRequest{order_helper, false, Type(Type::String{})});
    }
    // The helper gives a negative, zero or positive number, so comparing it with 0 by the operator
    // asked for gives the order of the Strings: a <= b becomes vyr_order_s((a), (b)) <= 0.
    return call_texts(order_helper, declaration(cx, order_helper, false, Type(Type::String{})), op,
                      left_pointer, right_pointer);
}

std::string show_statements(GenerationContext& cx, const Type& type, const std::string& stream,
                            const std::string& value) {
    // These values are printed by inline statements, so there is no helper to declare. The shape
    // is read after uses_value_helper has said yes, which it does just for types that have one.
    if (!uses_value_helper(cx, type) || shape_of(cx, type)->kind == Kind::Vec) {
        return show_value(cx, type, stream, value);
    }
    const std::string name = request(cx, true, type);
    return declaration(cx, name, true, type) + name + "(" + stream + ", " + value + "); ";
}

// Call this when the functions of the file have been generated, since a helper asked for later
// would get no definition from this call.
void emit_value_helpers(GenerationContext& cx, CSink& out) {
    std::vector<ValueHelperRequest>& helpers = cx.tables.value_helpers;
    if (helpers.empty()) return;
    // Writing a helper may ask for the helpers of its parts: they join the
    // end of the list and are written in turn.
    std::vector<std::string> bodies;
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        // This has to be a copy: writing the body may add requests to the list, which can move its
        // elements and would leave a reference pointing at freed memory. For the same reason the
        // loop reads the size again on each turn. It ends because a name is queued once.
        const ValueHelperRequest helper = helpers[i];
        // The common bytes decide first, then the length: for ab and abc, n is 2, memcmp gives 0,
        // and (2 > 3) - (2 < 3) is -1, so the shorter one comes first. With an empty String n is 0
        // and memcmp is skipped, so its data address is not used.
        if (helper.name == order_helper) {
            bodies.push_back(
                "    size_t n = a.length < b.length ? a.length : b.length;\n"
                "    int c = n ? memcmp(a.data, b.data, n) : 0;\n"
                "    if (c != 0) return c;\n"
                "    return (a.length > b.length) - (a.length < b.length);\n");
            continue;
        }
        const bool of_struct = (helper.release || helper.copy) && is_struct_helper(cx, helper);
        // The order of these tests matters. A request with box_sides also has the release flag
        // set, so it must be taken first, or its Option or Result would be handed to the enum
        // writer. Equality comes last because its requests set no flag at all. Each body is pushed
        // at the index of its request.
        bodies.push_back(helper.box_sides != 0 ? box_release_body(cx, helper)
                         : helper.release      ? (of_struct ? struct_release_body(cx, helper.type,
                                                                                          helper.elements)
                                                            : release_body(cx, helper.type))
                         : helper.copy ? (of_struct ? struct_copy_body(cx, helper.type)
                                                    : copy_body(cx, helper.type))
                         : helper.show  ? show_body(cx, helper.type)
                                        : equality_body(cx, helper.type));
    }
    out << "\n";
    // The prototypes come before the first body because helpers call one another in any order, and
    // those of types that reach each other do so both ways.
    for (const ValueHelperRequest& helper : helpers) out << prototype(cx, helper) << ";\n";
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        const std::string guard = "VYR_HELPER_" + helpers[i].name;
        // The guard is built from the helper's name, so when several generated files end up in one
        // C source the first definition is kept and the later ones are skipped. The prototypes
        // need no guard, as C allows the same declaration to be repeated.
        out << "\n#ifndef " << guard << "\n#define " << guard << "\n"
            << prototype(cx, helpers[i]) << " {\n"
            << bodies[i] << "}\n#endif\n";
    }
    out << "\n";
}

}  // namespace vyr::codegen
