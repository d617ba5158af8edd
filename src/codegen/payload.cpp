// The option and result payload convention (see payload.h).
#include "codegen/payload.h"

#include <string_view>

#include "codegen/c_types.h"
#include "codegen/context.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Type;

// Gives empty text for empty or all-blank input. That test comes first because the subtraction
// below needs both positions to be real. Blanks here are spaces and tabs; a newline would stay.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A type argument written as text: the primitive words as their kinds, every
// other text as a named type (c_type_name maps those names).
Type type_from_text(const std::string& text) {
    // The match is exact and covers the whole text, so "Int" becomes the primitive while
    // "Vec<Int>" goes on to Type::custom in one piece.
    if (text == "Int") return Type(Type::Int{});
    if (text == "Float") return Type(Type::Float{});
    if (text == "Bool") return Type(Type::Bool{});
    if (text == "String") return Type(Type::String{});
    if (text == "Char") return Type(Type::Char{});
    return Type::custom(text);
}

// The base name of a named type ("Result" of "Result<Int,String>").
std::string_view base_name(const Type& type) {
    // The result is a view into the name stored in `type`, so it must not outlive that type. A
    // type that is neither Custom nor Generic, such as an array or `T?`, gives an empty view,
    // which the callers compare like any other name.
    const std::string* name = nullptr;
    if (const auto* custom = type.get_if<Type::Custom>()) name = &custom->name;
    if (const auto* generic = type.get_if<Type::Generic>()) name = &generic->name;
    if (!name) return {};
    // Without a '<', find gives npos and substr then keeps the whole name, so a bare "Option" is
    // its own base.
    return std::string_view(*name).substr(0, name->find('<'));
}

// Works from the name text alone. Arguments that a Custom type keeps in `args` are not seen here,
// which is why argument_at looks at those first.
std::vector<std::string> arguments_of(const Type& type) {
    if (const auto* custom = type.get_if<Type::Custom>()) return generic_arguments(custom->name);
    if (const auto* generic = type.get_if<Type::Generic>()) return generic_arguments(generic->name);
    return {};
}

// Returns nothing both for an index past the end and for an argument whose type is not known, so
// callers cannot tell the two apart. For a type named "Result<Int>", index 0 gives Int and index 1
// gives nothing.
std::optional<Type> argument_at(const Type& type, std::size_t index) {
    // A type that keeps its arguments as types answers from them.
    if (const auto* custom = type.get_if<Type::Custom>(); custom && !custom->args.empty()) {
        if (index >= custom->args.size() || custom->args[index].is<Type::Unknown>())
            return std::nullopt;
        return Type(custom->args[index]);
    }
    const std::vector<std::string> args = arguments_of(type);
    if (index >= args.size() || args[index].empty() || args[index] == "_" || args[index] == "?") {
        return std::nullopt;  // a type the front end could not spell
    }
    return type_from_text(args[index]);
}

// A reference to an option or result reads as the option or result.
const Type& referenced(const Type& type) {
    // Recurses, so `&&Option<T>` is looked through as well. The result refers into `type` and is
    // not a copy; the caller must keep `type` alive while using it.
    if (const auto* ref = type.get_if<Type::Ref>()) return referenced(*ref->inner);
    return type;
}

}  // namespace

// The one place that sorts C types into slots: payload_member, payload_store and payload_load all
// ask here, and that keeps writer and reader on the same union member. A type that passes none of
// the tests is boxed.
PayloadSlot payload_slot(const std::string& c_type) {
    // An unknown type and void take an Int's slot too.
    if (c_type.empty() || c_is_void(c_type) || c_is_integer(c_type))
        return PayloadSlot::Int;
    if (c_is_floating(c_type)) return PayloadSlot::Float;
    // A function pointer is kept by its address, as a data pointer is.
    if (c_is_pointer(c_type) || c_is_function_pointer(c_type)) {
        return PayloadSlot::Pointer;
    }
    return PayloadSlot::Boxed;
}

std::string payload_member(const std::string& c_type) {
    switch (payload_slot(c_type)) {
        case PayloadSlot::Int:
            return "int_val";
        case PayloadSlot::Float:
            return "float_val";
        // Pointer and Boxed share this member: one keeps the pointer itself, the other the address
        // of a heap copy. The member name alone therefore does not say whether there is a box to
        // free.
        default:
            return "ptr_val";
    }
}

std::string payload_store(const std::string& c_type, const std::string& value_text) {
    switch (payload_slot(c_type)) {
        case PayloadSlot::Int:
            // The inner parentheses make the cast cover the whole expression: `a + b` becomes
            // `(int64_t)(a + b)`, where without them the cast would bind to `a` alone.
            return "(int64_t)(" + value_text + ")";
        case PayloadSlot::Float:
            return "(double)(" + value_text + ")";
        case PayloadSlot::Pointer:
            return "(void*)(" + value_text + ")";
        case PayloadSlot::Boxed:
            break;
    }
    // The boxed form declares `_pv` by writing the name after the type, which C does not accept
    // for a type spelled with parentheses around its declarator. Function pointers that
    // payload_slot recognises have already returned as Pointer.
    if (c_type.find('(') != std::string::npos) {
        throw GenerationError(
            "an option or result holding a function value cannot be written as "
            "C yet");
    }
    // The value may be an rvalue with no address, so it is first stored in `_pv`. For type Point
    // and value p the text is `({ Point _pv = (p); rt_payload_box(&_pv, sizeof(Point)); })`. The
    // value text must not refer to an outer `_pv`, since the new one hides it.
    return "({ " + c_type + " _pv = (" + value_text + "); rt_payload_box(&_pv, sizeof(" + c_type +
           ")); })";
}

std::string payload_assign(const std::string& c_type, const std::string& holder_text,
                           const std::string& value_text) {
    // The member and the conversion are both derived from the same `c_type`, so they agree.
    // `holder_text` is pasted without parentheses and must be something `.data` can follow.
    return holder_text + ".data." + payload_member(c_type) + " = " +
           payload_store(c_type, value_text);
}

std::string payload_load(const std::string& c_type, const std::string& holder_text) {
    switch (payload_slot(c_type)) {
        case PayloadSlot::Int:
            // These types read the member as it stands. For an unknown or void type there is no
            // type to cast to; other integer types are cast back from the wide member below.
            if (c_type.empty() || c_is_void(c_type) || c_is_int(c_type)) {
                return holder_text + ".data.int_val";
            }
            return "((" + c_type + ")" + holder_text + ".data.int_val)";
        case PayloadSlot::Float:
            return "((" + c_type + ")" + holder_text + ".data.float_val)";
        case PayloadSlot::Pointer:
            return "((" + c_type + ")" + holder_text + ".data.ptr_val)";
        case PayloadSlot::Boxed:
            break;
    }
    // Reads through the box and leaves it allocated. The value is a shallow copy: pointers inside
    // it still lead to the same data as those in the box. For Point and holder `o` the text is
    // `(*(Point*)o.data.ptr_val)`; member access binds tighter than the cast, so the cast applies
    // to `ptr_val`.
    return "(*(" + c_type + "*)" + holder_text + ".data.ptr_val)";
}

namespace {

// The C size of a payload side: "0" when held by value, nothing when the
// side's type is not known.
std::optional<std::string> side_size(GenerationContext& cx, const std::optional<Type>& side) {
    // "0" and nothing mean different things to boxed_sides: "0" is a known side without a box,
    // while nothing makes it give up on the whole type.
    if (!side) return std::nullopt;
    // A function is held by its address: nothing of it to free.
    if (side->is<Type::Func>()) return "0";
    const std::string c_type(c_type_name(cx, *side));
    if (c_type.empty() || c_is_unknown(c_type) || c_type.find('(') != std::string::npos) {
        return std::nullopt;
    }
    if (payload_slot(c_type) != PayloadSlot::Boxed) return "0";
    return "sizeof(" + c_type + ")";
}

}  // namespace

// Both sides must be known, because which one is in use is settled by the tag at run time.
// Option<Int> gives nothing, as both sides are "0". Result<Int,String> gives "0" for the set side
// and a sizeof text for the clear side.
std::optional<BoxedSides> boxed_sides(GenerationContext& cx, const Type& type) {
    std::optional<std::string> set, clear;
    if (is_option_type(type)) {
        set = side_size(cx, option_payload_type(type));
        // None carries no payload, so an Option has no box on its clear side.
        clear = "0";
    } else if (is_result_type(type)) {
        set = side_size(cx, result_ok_type(type));
        clear = side_size(cx, result_err_type(type));
    }
    if (!set || !clear || (*set == "0" && *clear == "0")) return std::nullopt;
    return BoxedSides{*set, *clear};
}

std::string payload_reboxed_text(GenerationContext& cx, const Type& type,
                                 const std::string& value_text) {
    const auto sides = boxed_sides(cx, type);
    if (!sides) return value_text;
    // A type with boxed sides is an Option or a Result, so "not an option" is enough to choose
    // VyrResult.
    const std::string holder = is_option_type(type) ? "VyrOption" : "VyrResult";
    // `_rb` holds the value so that it is evaluated once and its data has an address to pass. Both
    // sizes are handed over with the tag since the side in use is not known when the text is
    // written.
    return "({ " + holder + " _rb = (" + value_text + "); rt_payload_rebox(_rb.tag, &_rb.data, " +
           sides->set_size + ", " + sides->clear_size + "); _rb; })";
}

std::string payload_box_cleanup(GenerationContext& cx, const Type& type) {
    const auto sides = boxed_sides(cx, type);
    if (!sides) return {};
    // boxed_sides has ruled out "0" on both sides, so a "0" here leaves the other side as the
    // boxed one. An Option leaves at this line.
    if (sides->clear_size == "0") return "rt_payload_free_set_box";
    if (sides->set_size == "0") return "rt_payload_free_clear_box";
    return "rt_payload_free_either_box";
}

// Looks one level deep: Option<String> has a String on its set side, but Option<Option<String>>
// has none.
StringSides payload_string_sides(const Type& type) {
    auto is_string = [](const std::optional<Type>& side) {
        return side && side->is<Type::String>();
    };
    if (is_option_type(type)) return StringSides{is_string(option_payload_type(type)), false};
    if (is_result_type(type)) {
        return StringSides{is_string(result_ok_type(type)), is_string(result_err_type(type))};
    }
    return {};
}

std::string payload_strings_copied_text(const Type& type, const std::string& value_text) {
    const StringSides strings = payload_string_sides(type);
    if (!strings.any()) return value_text;
    const std::string holder = is_option_type(type) ? "VyrOption" : "VyrResult";
    std::string text = "({ " + holder + " _psc = (" + value_text + "); ";
    // Ok and Some are both the set side, so RESULT_OK is passed for a VyrOption too. With two
    // String sides both calls are written, each bound to its own tag.
    if (strings.set) text += "rt_payload_copy_string_when(_psc.tag, &_psc.data, RESULT_OK); ";
    if (strings.clear) text += "rt_payload_copy_string_when(_psc.tag, &_psc.data, RESULT_ERR); ";
    return text + "_psc; })";
}

std::string payload_string_box_cleanup(GenerationContext& cx, const Type& type) {
    return payload_string_box_cleanup(cx, type, StringSides{true, true});
}

// An empty result does not mean there is no box. Result<Vec<Int>,Int> has a boxed side but no
// String, and payload_box_cleanup still names a function for it.
std::string payload_string_box_cleanup(GenerationContext& cx, const Type& type, StringSides freed) {
    StringSides strings = payload_string_sides(type);
    strings.set = strings.set && freed.set;
    strings.clear = strings.clear && freed.clear;
    const auto sides = boxed_sides(cx, type);
    if (!strings.any() || !sides) return {};
    if (sides->clear_size == "0") return strings.set ? "rt_payload_free_set_string_box" : "";
    if (sides->set_size == "0") return strings.clear ? "rt_payload_free_clear_string_box" : "";
    if (strings.set && strings.clear) return "rt_payload_free_either_string_box";
    // Both sides are boxed but one String is to be freed. For Result<String,String> with `freed`
    // set to {true, false}, the cleanup is the one for either box with the set side's String.
    return strings.set ? "rt_payload_free_either_box_set_string"
                       : "rt_payload_free_either_box_clear_string";
}

std::string option_some_text(const std::string& c_type, const std::string& value_text) {
    // Nested options work because the inner text declares its `_tmp` inside its own braces. A
    // value text that names an outer `_tmp` would read this new, half-filled one instead.
    return "({ VyrOption _tmp; _tmp.tag = OPTION_SOME; " +
           payload_assign(c_type, "_tmp", value_text) + "; _tmp; })";
}

std::string option_none_text() {
    // The payload is cleared so that copying the whole value does not carry an indeterminate
    // pointer.
    return "({ VyrOption _tmp; _tmp.tag = OPTION_NONE; _tmp.data.ptr_val = 0; _tmp; })";
}

std::string result_text(bool ok, const std::string& c_type, const std::string& value_text) {
    const std::string head =
        std::string("({ VyrResult _tmp; _tmp.tag = ") + (ok ? "RESULT_OK" : "RESULT_ERR") + "; ";
    // Tested before payload_assign, which would try to cast the value to an integer. `value_text`
    // is dropped here, so its side effects do not happen unless the caller writes it out
    // separately.
    if (c_type.empty() || c_is_void(c_type)) return head + "_tmp.data.ptr_val = 0; _tmp; })";
    return head + payload_assign(c_type, "_tmp", value_text) + "; _tmp; })";
}

std::string enum_payload_field_c_type(GenerationContext& cx, const std::string& enum_name,
                                      const std::string& variant, std::size_t position) {
    const auto type = enum_variant_payload_type_at(cx, enum_name, variant, position);
    if (!type) return {};
    // A C struct cannot contain itself by value, hence the pointer. The name must match exactly; a
    // field that holds the enum inside another type takes that type's ordinary C name.
    if (const auto* custom = type->get_if<Type::Custom>(); custom && custom->name == enum_name) {
        return enum_name + "*";
    }
    return std::string(c_type_name(cx, *type));
}

std::vector<std::string> generic_arguments(const std::string& name) {
    const auto open = name.find('<');
    // The first test also protects `back()`, which must not be called on an empty name.
    if (open == std::string::npos || name.back() != '>') return {};
    std::vector<std::string> args;
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(' || c == '[') ++depth;
        if (c == '>' || c == ')' || c == ']') --depth;
        // Commas count at depth 0 only. In "Result<Int,Map<String,Int>>" the comma after Int
        // splits, the one inside Map is at depth 1 and does not, and the pieces are "Int" and
        // "Map<String,Int>".
        if (c == ',' && depth == 0) {
            args.push_back(trim(std::string_view(name).substr(start, i - start)));
            start = i + 1;
        }
    }
    // The last argument has no comma after it and ends before the closing '>'. "Option<>"
    // therefore gives one empty argument, which argument_at treats as unknown.
    args.push_back(trim(std::string_view(name).substr(start, name.size() - 1 - start)));
    return args;
}

std::optional<Type> vec_element_type(const Type& type) {
    const Type& t = referenced(type);
    // Arrays have no name for base_name to read, so they are answered before the name test.
    if (const auto* array = t.get_if<Type::Array>()) return Type(*array->element);
    if (base_name(t) != "Vec") return std::nullopt;
    return argument_at(t, 0);
}

std::optional<Type> map_value_type(const Type& type) {
    const Type& t = referenced(type);
    if (base_name(t) != "Map") return std::nullopt;
    return argument_at(t, 1);
}

bool is_option_type(const Type& type) {
    const Type& t = referenced(type);
    // `T?` has its own kind and no name, so it has to be recognised before the name is looked at.
    if (t.is<Type::Optional>()) return true;
    const std::string_view base = base_name(t);
    return names_option(base);
}

bool is_result_type(const Type& type) {
    const std::string_view base = base_name(referenced(type));
    return names_result(base);
}

std::optional<Type> option_payload_type(const Type& type) {
    const Type& t = referenced(type);
    if (const auto* optional = t.get_if<Type::Optional>()) return Type(*optional->inner);
    if (!is_option_type(t)) return std::nullopt;
    return argument_at(t, 0);
}

std::optional<Type> result_ok_type(const Type& type) {
    if (!is_result_type(type)) return std::nullopt;
    // is_result_type looks through references but argument_at does not, so the reference has to be
    // removed here again.
    return argument_at(referenced(type), 0);
}

std::optional<Type> result_err_type(const Type& type) {
    if (!is_result_type(type)) return std::nullopt;
    return argument_at(referenced(type), 1);
}

}  // namespace vyr::codegen
