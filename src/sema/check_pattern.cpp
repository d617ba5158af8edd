// Patterns: checked against the type of the matched value, binding their
// names in the innermost scope.
#include <algorithm>
#include <optional>

#include "sema/monomorphiser.h"
#include "sema/type_checker.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::Pattern;
using front::Type;

namespace {

// The type arguments of `text`, a generic's name such as "Option<Option<Float>>"
// starting with `prefix` ("Option<"): `text` without that one prefix and its
// closing ">", so a payload that is itself generic keeps its own brackets.
std::string_view strip_wrapper(std::string_view text, std::string_view prefix) {
    text.remove_prefix(prefix.size());
    if (!text.empty() && text.back() == '>') text.remove_suffix(1);
    return text;
}

// The first of the comma-separated type arguments in `args`; a comma inside
// a nested generic's brackets ("Result<Int,String>,E") does not end it.
std::string_view first_argument(std::string_view args) {
    int depth = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == '<')
            ++depth;
        else if (args[i] == '>')
            --depth;
        else if (args[i] == ',' && depth == 0)
            return args.substr(0, i);
    }
    return args;
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The primitive named by a payload's type text, when it names one.
std::optional<Type> primitive_payload(std::string_view inner) {
    if (inner == "str" || inner == "String") return Type::String{};
    if (inner == "Bool" || inner == "bool") return Type::Bool{};
    if (inner == "Float" || inner == "f64") return Type::Float{};
    if (inner == "Char" || inner == "char") return Type::Char{};
    return std::nullopt;
}

// The payload of Some(..) inside a Custom named "Option<...>".
Type option_payload(std::string_view inner) {
    if (auto primitive = primitive_payload(inner)) return *primitive;
    if (inner == "Int" || inner == "i64" || inner == "i32") return Type::Int{};
    return Type::custom(std::string(inner));
}

// The payload of Ok(..) inside a Custom named "Result<...>"; unlike Option,
// "i32" is not read as Int.
Type result_payload(std::string_view inner) {
    if (auto primitive = primitive_payload(inner)) return *primitive;
    if (inner == "Int" || inner == "i64") return Type::Int{};
    return Type::custom(std::string(inner));
}

[[noreturn]] void fail(std::string message) {
    throw TypeError{std::move(message)};
}

}  // namespace

// Variant `v` of the enum `expected` names: its payload types, with an
// instance's arguments in place of a generic enum's parameters, and its field
// names. Nothing when no enum of that name declares the variant.
std::optional<TypeChecker::DeclaredVariant> TypeChecker::declared_variant(
    const Type& expected, const std::string& v) const {
    const auto* custom = expected.get_if<Type::Custom>();
    if (!custom) return std::nullopt;
    const auto found = [&v](const EnumDeclaration& decl) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < decl.variants.size(); ++i)
            if (decl.variants[i].first == v) return i;
        return std::nullopt;
    };
    const EnumDeclaration* decl = decls_.enums.find(custom->name);
    std::optional<std::size_t> at = decl ? found(*decl) : std::nullopt;
    const bool instance = !at;
    if (instance) {
        const std::string base(generic_base(expected));
        decl = type_generics(base) ? decls_.enums.find(base) : nullptr;
        if (!decl || decl->generics.size() != custom->args.size()) return std::nullopt;
        at = found(*decl);
        if (!at) return std::nullopt;
    }
    DeclaredVariant variant;
    for (const Type& p : decl->variants[*at].second)
        variant.payload.push_back(instance ? substitute_type_params(p, decl->generics, custom->args)
                                           : p);
    if (*at < decl->variant_fields.size() && decl->variant_fields[*at].first == v)
        variant.fields = decl->variant_fields[*at].second;
    return variant;
}

std::vector<Type> TypeChecker::tuple_struct_payload(const Pattern::TupleStruct& pattern,
                                                    const Type& expected) const {
    const std::string& v = pattern.variant;
    const bool has_sub = !pattern.subpatterns.empty();
    // The payloads an Option or Result keeps as arguments.
    if (has_sub && v == "Some") {
        if (std::optional<Type> payload = option_payload(expected)) return {*payload};
    }
    if (has_sub && v == "Ok") {
        if (std::optional<Type> payload = result_ok_payload(expected)) return {*payload};
    }
    if (has_sub && v == "Err") {
        if (std::optional<Type> payload = result_err_payload(expected)) return {*payload};
    }
    if (const auto* custom = expected.get_if<Type::Custom>()) {
        const std::string_view n = custom->name;
        if (n.starts_with("Option<") && v == "Some" && has_sub)
            return {option_payload(strip_wrapper(n, "Option<"))};
        if (n.starts_with("Result<") && v == "Ok" && has_sub) {
            const std::string_view inner = strip_wrapper(n, "Result<");
            return {result_payload(trim(first_argument(inner)))};
        }
        if (std::optional<DeclaredVariant> declared = declared_variant(expected, v))
            return std::move(declared->payload);
        return {};
    }
    if (const auto* optional = expected.get_if<Type::Optional>()) {
        if (v == "Some") return {*optional->inner};
    }
    return {};
}

// An Option or Result whose payload type nothing has told (the Ok side of
// `let r = Err("x")`) cannot give a name bound to that payload a type; the
// program must say it rather than have one guessed.
void TypeChecker::refuse_unknown_payload(const std::string& variant, const Pattern& sub,
                                         const Type& payload, const Type& expected) const {
    if (bare_variant_scrutinee_ || !payload.is<Type::Unknown>() || !binds_name(sub, payload))
        return;
    if (variant != "Some" && variant != "Ok" && variant != "Err") return;
    fail("Cannot infer the " + variant + " payload type of " + type_text(expected) +
         ": annotate the matched value's type");
}

bool TypeChecker::binds_name(const Pattern& pattern, const Type& expected) const {
    switch (pattern.kind()) {
        case front::PatternKind::Ident:
            return !names_unit_variant(pattern.as<Pattern::Ident>().name, expected);
        case front::PatternKind::Or:
            for (const Pattern& alternative : pattern.as<Pattern::Or>().alternatives)
                if (binds_name(alternative, expected)) return true;
            return false;
        default:
            return false;
    }
}

// A struct pattern's name names the struct of type `type_name` when the two
// are one name, written with "." or "::" between the module and the struct,
// or when a module-qualified pattern name is declared as the same struct as
// the short name (an imported struct is declared under both).
bool TypeChecker::names_same_struct(const std::string& pattern_name,
                                    const std::string& type_name) const {
    const auto dotted = [](std::string text) {
        for (std::size_t at = text.find("::"); at != std::string::npos; at = text.find("::", at))
            text.replace(at, 2, ".");
        return text;
    };
    const std::string pattern = dotted(pattern_name), type = dotted(type_name);
    if (pattern == type) return true;
    const auto last = [](const std::string& text) { return text.substr(text.rfind('.') + 1); };
    if (last(pattern) != last(type)) return false;
    const StructDeclaration* named = decls_.structs.find(pattern);
    const StructDeclaration* typed = decls_.structs.find(type);
    return named && typed && named->fields == typed->fields;
}

bool TypeChecker::names_unit_variant(const std::string& name, const Type& expected) const {
    if (name == "None" || name.find('.') != std::string::npos) return true;
    const std::string_view base = generic_base(without_refs(expected));
    const EnumDeclaration* decl = base.empty() ? nullptr : decls_.enums.find(std::string(base));
    if (!decl) return false;
    for (const auto& [variant, payload] : decl->variants)
        if (variant == name && payload.empty()) return true;
    return false;
}

void TypeChecker::check_pattern(const Pattern& pattern, const Type& expected) {
    try {
        check_pattern_kind(pattern, expected);
    } catch (TypeError& error) {
        error.place(pattern.pos);
        throw;
    }
}

void TypeChecker::check_pattern_kind(const Pattern& pattern, const Type& expected) {
    switch (pattern.kind()) {
        case front::PatternKind::Wildcard:
        case front::PatternKind::Range:
            return;
        case front::PatternKind::Ident: {
            const std::string& name = pattern.as<Pattern::Ident>().name;
            // A unit variant (None, Color.Red, Red on a Color) names a value
            // to compare with; it binds nothing.
            if (names_unit_variant(name, expected)) {
                if (record_) record_->note_matched(pattern, expected);
                return;
            }
            if (record_) record_->note_pattern(pattern, expected);
            return declare_var(name, expected);
        }
        case front::PatternKind::Literal: {
            const Type t = literal_type(pattern.as<Pattern::Literal>().value);
            if (!types_compatible(expected, t))
                fail("Pattern type mismatch: expected " + type_text(expected) + ", got " +
                     type_text(t));
            return;
        }
        case front::PatternKind::Tuple: {
            const auto& elements = pattern.as<Pattern::Tuple>().elements;
            const auto* tuple = expected.get_if<Type::Tuple>();
            if (!tuple) {
                for (const Pattern& element : elements) check_pattern(element, expected);
                return;
            }
            if (tuple->elements.size() != elements.size())
                fail("Tuple pattern length mismatch: expected " +
                     std::to_string(tuple->elements.size()) + " elements, got " +
                     std::to_string(elements.size()));
            for (std::size_t i = 0; i < elements.size(); ++i)
                check_pattern(elements[i], tuple->elements[i]);
            return;
        }
        case front::PatternKind::Struct: {
            const auto* custom = expected.get_if<Type::Custom>();
            if (!custom && expected.is<Type::Unknown>()) {
                // A value of a type not known here: its fields bind names
                // of unknown type.
                for (const auto& [field, sub] : pattern.as<Pattern::Struct>().fields)
                    check_pattern(sub, Type::Unknown{});
                return;
            }
            if (!custom) fail("Struct pattern on non-struct type: " + type_text(expected));
            if (record_) record_->note_matched(pattern, expected);
            const auto& struct_pattern = pattern.as<Pattern::Struct>();
            const std::string& name = struct_pattern.name;
            // A struct pattern names the struct itself, or a variant of the
            // enum (Shape.Rect { w, h }, or Rect { w, h } on a Shape).
            // An instance of a generic struct or enum is matched by its name.
            const std::string base(generic_base(expected));
            const std::string& type_name = type_generics(base) ? base : custom->name;
            bool variant = false;
            const std::size_t dot = name.rfind('.');
            const std::string member = dot == std::string::npos ? name : name.substr(dot + 1);
            if (!names_same_struct(name, type_name)) {
                const std::string owner = dot == std::string::npos ? "" : name.substr(0, dot);
                const auto* decl = decls_.enums.find(type_name);
                const bool owner_matches =
                    owner.empty() || owner == type_name || type_name.ends_with("." + owner);
                if (decl && owner_matches) {
                    for (const auto& entry : decl->variants)
                        variant = variant || entry.first == member;
                }
                if (!variant) fail("Struct pattern mismatch: " + name + " vs " + type_name);
            }
            // Field patterns bind their names by the field types: the
            // struct's, or the variant's payload at the field's place.
            const std::optional<DeclaredVariant> payload =
                variant ? declared_variant(expected, member) : std::nullopt;
            const auto* fields = variant ? nullptr : decls_.structs.find(custom->name);
            if (!variant && !fields) fields = decls_.structs.find(name);
            for (const auto& [field, sub] : struct_pattern.fields) {
                Type field_type = Type::Unknown{};
                if (fields) {
                    for (const auto& [declared, t] : fields->fields)
                        if (declared == field) field_type = t;
                }
                if (std::optional<Type> instance = instance_field_type(expected, field))
                    field_type = std::move(*instance);
                if (payload) {
                    for (std::size_t i = 0; i < payload->fields.size(); ++i)
                        if (payload->fields[i] == field && i < payload->payload.size())
                            field_type = payload->payload[i];
                }
                check_pattern(sub, field_type);
            }
            return;
        }
        case front::PatternKind::TupleStruct: {
            if (record_) record_->note_matched(pattern, expected);
            const auto& tuple_struct = pattern.as<Pattern::TupleStruct>();
            const std::vector<Type> payload = tuple_struct_payload(tuple_struct, expected);
            const auto& subpatterns = tuple_struct.subpatterns;
            if (payload.empty()) {
                for (const Pattern& sub : subpatterns) check_pattern(sub, Type::Unknown{});
                return;
            }
            const std::size_t n = std::min(payload.size(), subpatterns.size());
            for (std::size_t i = 0; i < n; ++i) {
                refuse_unknown_payload(tuple_struct.variant, subpatterns[i], payload[i], expected);
                check_pattern(subpatterns[i], payload[i]);
            }
            return;
        }
        case front::PatternKind::Or:
            for (const Pattern& alternative : pattern.as<Pattern::Or>().alternatives)
                check_pattern(alternative, expected);
            return;
    }
}

}  // namespace vyr::sema
