// Pattern matching. A match holds its scrutinee in a variable and tests the
// arms in order; an arm whose pattern matches binds its names (typed by the
// scrutinee's declared type, never by the names), checks its guard, marks
// the match done and runs its body. if-let and while-let use the same
// pattern tests and bindings.
#include "codegen/lower_match.h"

#include <functional>
#include <memory>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Pattern;
using front::Stmt;
using front::Type;

// A value a pattern is tested against: its C text (free of side effects, so
// it can be read more than once), its C type and, where declarations tell
// it, its language type. A tuple scrutinee held element by element has no
// text of its own but one place per element.
struct Place {
    std::string text;
    std::string c_type;
    std::optional<Type> lang;
    std::vector<Place> elements;
};

struct Binding {
    std::string name;
    std::string c_type;
    std::optional<Type> lang;
    std::string value;
    // The name as the pattern writes it, which tells its binding apart from
    // others of the same name (binding_keys.h).
    const std::string* written = nullptr;
    const std::string& name_text() const { return written ? *written : name; }
};

// What a pattern asks of a place: conditions that must all hold (in order,
// so a tag is tested before its payload is read) and the names it binds.
struct Analysis {
    std::vector<std::string> tests;
    std::vector<Binding> bindings;

    std::string condition() const {
        if (tests.empty()) return "1";
        std::string text;
        for (std::size_t i = 0; i < tests.size(); ++i) text += (i ? " && " : "") + tests[i];
        return text;
    }
};

const Type* strip_ref(const Type& type) {
    if (const auto* ref = type.get_if<Type::Ref>()) return strip_ref(*ref->inner);
    return &type;
}

std::string last_segment(const std::string& name) {
    std::size_t cut = name.rfind("::");
    std::size_t dot = name.rfind('.');
    if (cut != std::string::npos) cut += 2;
    if (dot != std::string::npos && (cut == std::string::npos || dot + 1 > cut)) cut = dot + 1;
    return cut == std::string::npos ? name : name.substr(cut);
}

// Which family of variants a place's value belongs to.
enum class Family { None, Option, Result, Enum };

Family family_of_name(GenerationContext& cx, const std::string& name) {
    if (names_option(name)) return Family::Option;
    if (names_result(name)) return Family::Result;
    if (enum_defs_contains(cx, name)) return Family::Enum;
    return Family::None;
}

Family family_of(GenerationContext& cx, const Place& place) {
    if (place.lang && is_option_type(*place.lang)) return Family::Option;
    if (place.lang && is_result_type(*place.lang)) return Family::Result;
    return family_of_name(cx, place.c_type);
}

// The tag constant of variant `w` in a family; a variant the enum does not
// declare stops the build.
std::string tag_constant(GenerationContext& cx, Family family, const std::string& e,
                         const std::string& w) {
    if (family == Family::Option) {
        if (w == "Some") return "OPTION_SOME";
        if (w == "None") return "OPTION_NONE";
    } else if (family == Family::Result) {
        if (w == "Ok") return "RESULT_OK";
        if (w == "Err") return "RESULT_ERR";
    } else if (family == Family::Enum && enum_has_variant(cx, e, w)) {
        return variant_tag(cx, e, w);
    }
    refuse("a pattern naming the variant `" + w + "` of a value that has no such variant");
}

std::string tag_test(GenerationContext& cx, const Place& place, Family family, const std::string& e,
                     const std::string& w) {
    return "(" + place.text + ".tag == " + tag_constant(cx, family, e, w) + ")";
}

// The place of a payload or field of C type `field` at `text`; a payload
// of the enum's own type is held by pointer and read through it.
Place field_place(const std::string& text, const std::string& field, std::optional<Type> lang,
                  const std::string& owner) {
    if (!owner.empty() && field == owner + "*") return Place{"(*" + text + ")", owner, lang, {}};
    return Place{text, field, std::move(lang), {}};
}

void analyse(GenerationContext& cx, const Pattern& pattern, const Place& place, Analysis& out);

void bind(const std::string& name, const Place& place, Analysis& out) {
    if (place.text.empty()) refuse("a name bound to a whole tuple scrutinee");
    if (place.c_type.empty() || c_is_void(place.c_type)) {
        refuse("a binding of `" + name + "` to a value whose type is not known");
    }
    out.bindings.push_back(Binding{name, place.c_type, place.lang, place.text, &name});
}

// `name` as a unit variant of the place's enum, or of the enum it names
// ("Color.Red"); nothing when it is a plain binding.
bool analyse_unit_variant(GenerationContext& cx, const std::string& name, const Place& place,
                          Analysis& out) {
    const Family family = family_of(cx, place);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string e = last_segment(name.substr(0, dot));
        const std::string w = name.substr(dot + 1);
        Family named = family_of_name(cx, e);
        if (named == Family::None) refuse("a pattern naming `" + name + "`, which is no variant");
        out.tests.push_back(tag_test(cx, place, named, e, w));
        return true;
    }
    if (family == Family::Option && name == "None") {
        out.tests.push_back(tag_test(cx, place, family, "", name));
        return true;
    }
    if (family == Family::Enum && enum_has_variant(cx, place.c_type, name)) {
        out.tests.push_back(tag_test(cx, place, family, place.c_type, name));
        return true;
    }
    return false;
}

std::string literal_test(GenerationContext& cx, const front::Literal& literal, const Place& place) {
    const std::string text = pattern_literal_text(cx, literal);
    if (literal.kind() == front::LiteralKind::String) {
        // The pattern's text is made for the test and released after it.
        const std::string made = "_plit_" + std::to_string(temp_counter_next(cx));
        return "({ rt_string_t " + made + " __attribute__((cleanup(rt_string_release))) = " +
               text + "; rt_string_eq(" + place.text + ", " + made + "); })";
    }
    if (c_is_string(place.c_type)) {
        return "rt_string_eq(" + place.text + ", " + text + ")";
    }
    return "(" + place.text + " == " + text + ")";
}

std::string bound_text(GenerationContext& cx, const Pattern& bound) {
    const auto* literal = bound.get_if<Pattern::Literal>();
    if (!literal) refuse("a range pattern whose bound is not a literal");
    return pattern_literal_text(cx, literal->value);
}

// The element types of a tuple's language type: a tuple type, or a name
// written "(A,B)".
std::vector<std::optional<Type>> tuple_element_types(const std::optional<Type>& lang,
                                                     std::size_t count) {
    std::vector<std::optional<Type>> types(count);
    if (!lang) return types;
    if (const auto* tuple = lang->get_if<Type::Tuple>()) {
        for (std::size_t i = 0; i < count && i < tuple->elements.size(); ++i) {
            types[i] = tuple->elements[i];
        }
    } else if (const auto* custom = lang->get_if<Type::Custom>()) {
        const std::string& name = custom->name;
        if (name.size() > 2 && name.front() == '(' && name.back() == ')') {
            const std::vector<std::string> parts =
                generic_arguments("T<" + name.substr(1, name.size() - 2) + ">");
            for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
                types[i] = Type::custom(parts[i]);
            }
        }
    }
    return types;
}

// The C type of a place holding a value of `type`: a function is a C
// function pointer of the type's parts.
std::string place_c_type(GenerationContext& cx, const Type& type) {
    return type.is<Type::Func>() ? c_declarator(cx, type, "") : std::string(c_type_name(cx, type));
}

void analyse_tuple(GenerationContext& cx, const Pattern::Tuple& tuple, const Place& place,
                   Analysis& out) {
    const std::size_t count = tuple.elements.size();
    if (!place.elements.empty()) {
        if (place.elements.size() != count) refuse("a tuple pattern of another length");
        for (std::size_t i = 0; i < count; ++i)
            analyse(cx, tuple.elements[i], place.elements[i], out);
        return;
    }
    if (place.c_type != "VyrTuple" + std::to_string(count)) {
        refuse("a tuple pattern on a value that is no tuple of its length");
    }
    const auto types = tuple_element_types(place.lang, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (tuple.elements[i].is<Pattern::Wildcard>()) continue;
        if (!types[i]) refuse("a pattern on a tuple element whose type is not known");
        const std::string c_type = place_c_type(cx, *types[i]);
        const std::string slot = place.text + ".f" + std::to_string(i);
        analyse(cx, tuple.elements[i], Place{tuple_slot_value(c_type, slot), c_type, types[i], {}},
                out);
    }
}

// The payload place of an option's or result's variant `w`.
Place runtime_payload(GenerationContext& cx, const Place& place, Family family,
                      const std::string& w) {
    std::optional<Type> lang;
    if (place.lang) {
        if (family == Family::Option) lang = option_payload_type(*place.lang);
        if (family == Family::Result) {
            lang = w == "Ok" ? result_ok_type(*place.lang) : result_err_type(*place.lang);
        }
    }
    if (!lang) {
        refuse("a pattern on the payload of `" + w + "` whose type is not declared");
    }
    const std::string c_type = place_c_type(cx, *lang);
    return Place{payload_load(c_type, place.text), c_type, lang, {}};
}

void analyse_tuple_struct(GenerationContext& cx, const Pattern::TupleStruct& pattern,
                          const Place& place, Analysis& out) {
    const std::string& w = pattern.variant;
    std::string e = last_segment(pattern.enum_name);
    Family family = e.empty() ? family_of(cx, place) : family_of_name(cx, e);
    if (family == Family::None && e.empty()) {
        if (w == "Some" || w == "None") family = Family::Option;
        if (w == "Ok" || w == "Err") family = Family::Result;
    }
    if (family == Family::Enum && e.empty()) e = place.c_type;
    if (family == Family::None) refuse("a variant pattern on a value that is no enum");
    out.tests.push_back(tag_test(cx, place, family, e, w));
    if (family == Family::Option || family == Family::Result) {
        if (pattern.subpatterns.empty()) return;
        if (pattern.subpatterns.size() > 1) refuse("a variant pattern with more payloads than one");
        if (pattern.subpatterns.front().is<Pattern::Wildcard>()) return;
        analyse(cx, pattern.subpatterns.front(), runtime_payload(cx, place, family, w), out);
        return;
    }
    const auto payloads = enum_variant_payload_types(cx, e, w);
    if (pattern.subpatterns.size() > payloads.size()) {
        refuse("a variant pattern with more payloads than `" + w + "` has");
    }
    for (std::size_t i = 0; i < pattern.subpatterns.size(); ++i) {
        const std::string text = place.text + ".data." + variant_member(w) + ".f" + std::to_string(i);
        analyse(cx, pattern.subpatterns[i],
                field_place(text, enum_payload_field_c_type(cx, e, w, i), payloads[i], e), out);
    }
}

void analyse_struct(GenerationContext& cx, const Pattern::Struct& pattern, const Place& place,
                    Analysis& out) {
    std::string e, w = pattern.name;
    const std::size_t cut = pattern.name.rfind('.');
    if (cut != std::string::npos) {
        e = last_segment(pattern.name.substr(0, cut));
        w = pattern.name.substr(cut + 1);
    } else if (family_of(cx, place) == Family::Enum && enum_has_variant(cx, place.c_type, w)) {
        e = place.c_type;
    }
    if (!e.empty() && enum_has_variant(cx, e, w)) {
        out.tests.push_back(tag_test(cx, place, Family::Enum, e, w));
        const auto names = variant_fields_get(cx, e, w).value_or(std::vector<std::string>{});
        const auto payloads = enum_variant_payload_types(cx, e, w);
        for (const auto& [field, sub] : pattern.fields) {
            std::size_t i = 0;
            while (i < names.size() && names[i] != field) ++i;
            if (i >= names.size() || i >= payloads.size()) {
                refuse("a pattern naming the field `" + field + "` that `" + w + "` lacks");
            }
            const std::string text = place.text + ".data." + variant_member(w) + ".f" + std::to_string(i);
            analyse(cx, sub,
                    field_place(text, enum_payload_field_c_type(cx, e, w, i), payloads[i], e), out);
        }
        return;
    }
    const std::string name = last_segment(pattern.name);
    const auto fields = struct_defs_fields(cx, name);
    // A value of a module's struct may carry the module in its type's name.
    if (!fields || (last_segment(place.c_type) != name && !place.c_type.empty())) {
        refuse("a struct pattern `" + pattern.name + "` on a value of another type");
    }
    for (const auto& [field, sub] : pattern.fields) {
        const Type* type = nullptr;
        for (const auto& [declared, t] : *fields) {
            if (declared == field) type = &t;
        }
        if (!type) refuse("a pattern naming the field `" + field + "` that `" + name + "` lacks");
        analyse(
            cx, sub,
            Place{
                place.text + "." + c_ident(field), std::string(c_type_name(cx, *type)), *type, {}},
            out);
    }
}

// The binding of `name` in one alternative, which must bind it as the first
// alternative does.
const Binding& binding_in(const Analysis& alternative, const Binding& first) {
    for (const Binding& b : alternative.bindings) {
        if (b.name != first.name) continue;
        if (b.c_type != first.c_type) {
            refuse("alternatives in a pattern that bind `" + first.name + "` to different types");
        }
        return b;
    }
    refuse("alternatives in a pattern that do not all bind `" + first.name + "`");
}

// `a | b | c` holds when one alternative does. Alternatives bind the same
// names; each name takes its value from the first alternative that holds
// (the tests are free of side effects, so reading them again is sound).
void analyse_alternatives(GenerationContext& cx, const Pattern::Or& pattern, const Place& place,
                          Analysis& out) {
    std::vector<Analysis> alternatives;
    std::string text;
    for (const Pattern& alternative : pattern.alternatives) {
        analyse(cx, alternative, place, alternatives.emplace_back());
        text += (text.empty() ? "(" : " || ") + alternatives.back().condition();
    }
    out.tests.push_back(text.empty() ? "0" : text + ")");
    if (alternatives.empty()) return;
    for (const Analysis& alternative : alternatives) {
        if (alternative.bindings.size() != alternatives.front().bindings.size()) {
            refuse("alternatives in a pattern that bind different names");
        }
    }
    for (const Binding& first : alternatives.front().bindings) {
        Binding merged = first;
        merged.value = binding_in(alternatives.back(), first).value;
        for (std::size_t i = alternatives.size() - 1; i-- > 0;) {
            merged.value = "(" + alternatives[i].condition() + " ? " +
                           binding_in(alternatives[i], first).value + " : " + merged.value + ")";
        }
        out.bindings.push_back(std::move(merged));
    }
}

void analyse(GenerationContext& cx, const Pattern& pattern, const Place& place, Analysis& out) {
    switch (pattern.kind()) {
        case front::PatternKind::Wildcard:
            return;
        case front::PatternKind::Ident: {
            const std::string& name = pattern.as<Pattern::Ident>().name;
            if (analyse_unit_variant(cx, name, place, out)) return;
            return bind(name, place, out);
        }
        case front::PatternKind::Literal:
            if (place.text.empty()) refuse("a literal pattern on a whole tuple");
            out.tests.push_back(literal_test(cx, pattern.as<Pattern::Literal>().value, place));
            return;
        case front::PatternKind::Range: {
            const auto& range = pattern.as<Pattern::Range>();
            out.tests.push_back("(" + place.text + " >= " + bound_text(cx, *range.start) + " && " +
                                place.text + (range.inclusive ? " <= " : " < ") +
                                bound_text(cx, *range.end) + ")");
            return;
        }
        case front::PatternKind::Or:
            return analyse_alternatives(cx, pattern.as<Pattern::Or>(), place, out);
        case front::PatternKind::Tuple:
            return analyse_tuple(cx, pattern.as<Pattern::Tuple>(), place, out);
        case front::PatternKind::Struct:
            return analyse_struct(cx, pattern.as<Pattern::Struct>(), place, out);
        case front::PatternKind::TupleStruct:
            return analyse_tuple_struct(cx, pattern.as<Pattern::TupleStruct>(), place, out);
    }
}

Analysis analysis_of(GenerationContext& cx, const Pattern& pattern, const Place& place) {
    Analysis result;
    analyse(cx, pattern, place, result);
    return result;
}

// Declares bindings as locals of the arm or branch while it lives (each
// under a C name of its own when it shadows a local), writing their
// declarations to `out` when given; the locals of before come back at the
// end.
//
// A binding holds a copy of the structure of what it names, sharing its
// vectors; when `changes` says the body may change or keep the name, the
// binding's vectors are cloned first.
class BindingScope {
  public:
    BindingScope(GenerationContext& cx, const std::vector<Binding>& bindings, CSink* out,
                 const std::function<bool(const std::string&)>& changes = nullptr)
        : outer_(cx) {
        for (const Binding& b : bindings) {
            const std::string c_name =
                out ? local_c_name_for_declaration(cx, b.name) : c_ident(b.name);
            local_declare(cx, b.name_text(), b.c_type, c_name);
            if (b.lang) {
                local_type_insert(cx, b.name, *b.lang);
                // A bound vector, map, Option or Result is read by what it
                // holds, as a parameter of its type is.
                if (auto held = held_c_type_of_type(cx, *b.lang))
                    var_elem_type_insert(cx, b.name, *held);
            } else {
                local_type_erase(cx, b.name);
            }
            if (!out) continue;
            *out << c_declaration(b.c_type, c_name) << " = " << b.value << ";\n";
            const auto copies =
                owning_copy_statements(cx, c_name, b.c_type, b.lang ? &*b.lang : nullptr);
            if (copies.empty() || !changes || !changes(b.name)) continue;
            for (const std::string& copy : copies) *out << copy << "\n";
        }
    }
    BindingScope(const BindingScope&) = delete;
    BindingScope& operator=(const BindingScope&) = delete;

  private:
    LocalScope outer_;
};

// The scrutinee held in the variable `name` (or, for a tuple literal, each
// element in "<name>_<j>"): its declarations and its place.
struct Subject {
    std::vector<std::pair<std::string, const Expr*>> declarations;  // "T var", value
    Place place;
};

Subject subject_of(GenerationContext& cx, const Expr& scrutinee, const std::string& name) {
    Subject subject;
    if (const auto* tuple = scrutinee.get_if<Expr::Tuple>()) {
        for (std::size_t j = 0; j < tuple->elements.size(); ++j) {
            const Expr& element = tuple->elements[j];
            const std::string var = name + "_" + std::to_string(j);
            const std::string t = tuple_element_c_type(cx, element);
            subject.declarations.emplace_back(t + " " + var, &element);
            subject.place.elements.push_back(Place{var, t, lang_type_of(cx, element), {}});
        }
        return subject;
    }
    std::optional<Type> lang = lang_type_of(cx, scrutinee);
    std::string c_type = infer_c_type(cx, scrutinee, "");
    if ((c_type.empty() || c_is_unknown(c_type)) && lang)
        c_type = std::string(c_type_name(cx, *lang));
    if (c_type.empty() || c_is_void(c_type)) refuse("a match on a value whose type is not known");
    if (lang) lang = *strip_ref(*lang);
    subject.declarations.emplace_back(c_type + " " + name, &scrutinee);
    if (c_is_pointer(c_type) && !c_is_unknown(c_type) && !c_is_byte_pointer(c_type)) {
        c_type.pop_back();
        subject.place = Place{"(*" + name + ")", c_type, lang, {}};
    } else {
        subject.place = Place{name, c_type, lang, {}};
    }
    return subject;
}

// The sides of an Option or Result a pattern may match: `Some(..)` and
// `Ok(..)` the set side, `Err(..)` the clear side, any other pattern both.
StringSides matched_sides(const Pattern& pattern) {
    if (const auto* variant = pattern.get_if<Pattern::TupleStruct>()) {
        if (variant->variant == "Some" || variant->variant == "Ok") return StringSides{true, false};
        if (variant->variant == "Err") return StringSides{false, true};
    }
    if (const auto* either = pattern.get_if<Pattern::Or>()) {
        StringSides sides;
        for (const Pattern& alternative : either->alternatives) {
            const StringSides one = matched_sides(alternative);
            sides.set = sides.set || one.set;
            sides.clear = sides.clear || one.clear;
        }
        return sides;
    }
    return StringSides{true, true};
}

// The cleanup that frees the payload box of a subject that alone holds it:
// the value of a call of the program's own functions or methods or of a
// builtin, whose boxes are the caller's, or a Some, Ok or Err made there,
// read by patterns whose bindings copy what the box holds. None
// when a pattern binds the whole value, which may then be kept.
// A new String matched (`match name.trim() { "a" => .. }`) is released the
// same way once the match is done, unless a pattern binds it.
// The String in the box goes with it when the value's Strings are its own
// (a call of one of the program's functions, which give their caller
// Strings of their own, or a Some, Ok or Err made there of a new String), on
// each side no
// name bound by a pattern matching that side is read where a copy may be
// kept; so does the tree a builtin parse gives in its Ok.
// What a value of the program's enum in the box holds goes likewise, on a
// side where no pattern binds such a value whole.
ReleaseHelper subject_cleanup(GenerationContext& cx, const Subject& subject,
                              const std::vector<const Pattern*>& patterns) {
    if (subject.declarations.size() != 1) return {};
    const Expr& value = *subject.declarations.front().second;
    const auto owned = owned_box_type(cx, value);
    const front::Type* recorded = recorded_type(cx, value);
    const bool new_string =
        recorded && recorded->is<front::Type::String>() && is_fresh_string(cx, value);
    if (!owned && !new_string) return {};
    const bool strings = owned && gives_own_payload_strings(cx, value);
    StringSides freed{true, true};
    for (const Pattern* pattern : patterns) {
        for (const Binding& binding : analysis_of(cx, *pattern, subject.place).bindings) {
            if (binding.value == subject.place.text) return {};
            const bool enum_bound = binding.lang && is_releasing_enum(cx, *binding.lang);
            if (!enum_bound && is_unkept_binding(cx, binding.name_text())) continue;
            const StringSides kept = matched_sides(*pattern);
            freed.set = freed.set && !kept.set;
            freed.clear = freed.clear && !kept.clear;
        }
    }
    if (!owned) return {"rt_string_release", ""};
    // The tree and the Err String go together: only when neither side's
    // names are kept.
    if (strings && freed.set && freed.clear && parses_json_tree(cx, value))
        return {"rt_json_result_free", ""};
    if (strings) {
        if (auto cleanup = payload_owned_box_cleanup(cx, *owned, freed)) return std::move(*cleanup);
    }
    return {payload_box_cleanup(cx, *owned), ""};
}

// Whether a binding holds a String: by its language type where that tells
// the kind, else by its C type.
bool binds_string(GenerationContext& cx, const Binding& binding) {
    if (binding.lang) {
        const KindOfValue kind = type_value_kind(cx, *binding.lang);
        if (kind.known()) return kind.is(ValueKind::String);
    }
    return c_is_string(binding.c_type);
}

// The release helper of an enum subject whose Strings are its own (a
// variant of the program's enum made there of new Strings, or a call of the
// program's function giving one), when no pattern binds the whole value or
// an enum in it that its release frees, and no String a pattern binds is
// read where a copy may be kept: what the value holds is freed once the
// match is done.
std::optional<ReleaseHelper> enum_subject_release(GenerationContext& cx, const Subject& subject,
                                                  const std::vector<const Pattern*>& patterns) {
    if (subject.declarations.size() != 1) return std::nullopt;
    const Expr& value = *subject.declarations.front().second;
    const front::Type* type = recorded_type(cx, value);
    if (!type || !enum_holds_released_parts(cx, *type) || !is_fresh_enum_of_new_strings(cx, value)) {
        return std::nullopt;
    }
    for (const Pattern* pattern : patterns) {
        for (const Binding& binding : analysis_of(cx, *pattern, subject.place).bindings) {
            if (binding.value == subject.place.text) return std::nullopt;
            const bool string = binds_string(cx, binding);
            if (string ? !is_unkept_binding(cx, binding.name_text())
                       : !binding.lang || enum_holds_released_parts(cx, *binding.lang)) {
                return std::nullopt;
            }
        }
    }
    return enum_release_helper(cx, *type);
}

// Declares the subject's variables; `patterns` are those that will read it.
void write_subject(GenerationContext& cx, CSink& out, const Subject& subject,
                   const std::vector<const Pattern*>& patterns) {
    ReleaseHelper cleanup = subject_cleanup(cx, subject, patterns);
    if (const auto release = enum_subject_release(cx, subject, patterns)) cleanup = *release;
    if (!cleanup.declaration.empty()) out << cleanup.declaration << "\n";
    for (const auto& [declaration, value] : subject.declarations) {
        out << declaration;
        if (!cleanup.name.empty()) out << " __attribute__((cleanup(" << cleanup.name << ")))";
        out << " = ";
        emit_expr(cx, out, *value);
        out << ";\n";
    }
}

bool ends_flow(const Expr& body) {
    return body.is<Expr::Return>() || body.is<Expr::Break>() || body.is<Expr::Continue>();
}

// An arm body run for its effects only.
void emit_effect(GenerationContext& cx, CSink& out, const Expr& body) {
    if (const auto* block = body.get_if<Expr::Block>()) {
        for (const Stmt& stmt : block->stmts) emit_stmt(cx, out, stmt);
        return;
    }
    if (body.is<Expr::Literal>() || body.is<Expr::Ident>() || body.is<Expr::Path>()) return;
    emit_expression_statement(cx, out, body);
}

using Mode = BranchMode;

void emit_branch_body(GenerationContext& cx, CSink& out, const std::vector<Stmt>& stmts, Mode mode,
                      const ValueTarget& target) {
    switch (mode) {
        case Mode::Statement:
            for (const Stmt& stmt : stmts) emit_stmt(cx, out, stmt);
            return;
        case Mode::Value:
            return emit_value_block(cx, out, stmts, target);
        case Mode::Return:
            return emit_return_block(cx, out, stmts);
    }
}

void emit_iflet_chain(GenerationContext& cx, CSink& out, const Pattern& pattern, const Expr& value,
                      const std::vector<Stmt>& then_body,
                      const std::vector<front::ElseIfBranch>& links, std::size_t next,
                      const std::optional<std::vector<Stmt>>& else_body, Mode mode,
                      const ValueTarget& target);

// What follows the then-branch: the remaining else-if links, then the else.
void emit_else_part(GenerationContext& cx, CSink& out,
                    const std::vector<front::ElseIfBranch>& links, std::size_t next,
                    const std::optional<std::vector<Stmt>>& else_body, Mode mode,
                    const ValueTarget& target) {
    if (next < links.size()) {
        const front::ElseIfBranch& link = links[next];
        out << " else {\n";
        if (link.pattern.is<Pattern::Wildcard>()) {
            out << "if (";
            emit_expr(cx, out, link.cond);
            out << ") {\n";
            emit_branch_body(cx, out, link.body, mode, target);
            out << "}";
            emit_else_part(cx, out, links, next + 1, else_body, mode, target);
            out << "\n";
        } else {
            emit_iflet_chain(cx, out, link.pattern, link.cond, link.body, links, next + 1,
                             else_body, mode, target);
        }
        out << "}";
    } else if (else_body) {
        out << " else {\n";
        emit_branch_body(cx, out, *else_body, mode, target);
        out << "}";
    }
}

void emit_iflet_chain(GenerationContext& cx, CSink& out, const Pattern& pattern, const Expr& value,
                      const std::vector<Stmt>& then_body,
                      const std::vector<front::ElseIfBranch>& links, std::size_t next,
                      const std::optional<std::vector<Stmt>>& else_body, Mode mode,
                      const ValueTarget& target) {
    const std::string name = "__iflet_" + std::to_string(temp_counter_next(cx));
    const Subject subject = subject_of(cx, value, name);
    out << "{\n";
    write_subject(cx, out, subject, {&pattern});
    const Analysis analysis = analysis_of(cx, pattern, subject.place);
    out << "if (" << analysis.condition() << ") {\n";
    {
        BindingScope scope(cx, analysis.bindings, &out, [&then_body, &cx](const std::string& name) {
            return vec_param_needs_copy(cx, name, then_body);
        });
        emit_branch_body(cx, out, then_body, mode, target);
    }
    out << "}";
    emit_else_part(cx, out, links, next, else_body, mode, target);
    out << "\n}\n";
}

std::string value_type_or_int(std::string t) {
    if (t.empty() || c_is_void(t)) return "int64_t";
    return t;
}

std::string type_of_list(GenerationContext& cx, const std::vector<Stmt>& stmts) {
    if (auto found = block_value_c_type(cx, stmts)) return *found;
    return "";
}

}  // namespace

std::string pattern_literal_text(GenerationContext& cx, const front::Literal& literal) {
    return render_expr(cx, Expr(Expr::Literal{literal}));
}

namespace {

// The variant of a scrutinee written as a bare `Ok(..)`, `Err(..)`,
// `Some(..)` or `None`.
std::optional<std::string> literal_variant(const Expr& scrutinee) {
    std::string name;
    const Expr* named = &scrutinee;
    if (const auto* call = scrutinee.get_if<Expr::Call>()) named = call->callee.get();
    if (const auto* ident = named->get_if<Expr::Ident>()) name = ident->name;
    if (const auto* path = named->get_if<Expr::Path>(); path && !path->segments.empty()) {
        name = path->segments.back();
    }
    const bool call = scrutinee.is<Expr::Call>();
    if (call && (name == "Ok" || name == "Err" || name == "Some")) return name;
    if (!call && name == "None") return name;
    return std::nullopt;
}

// The variant an arm's pattern names when it is one of Ok, Err, Some, None.
std::optional<std::string> pattern_variant(const Pattern& pattern) {
    if (const auto* variant = pattern.get_if<Pattern::TupleStruct>()) return variant->variant;
    if (const auto* ident = pattern.get_if<Pattern::Ident>()) {
        const std::size_t dot = ident->name.rfind('.');
        return dot == std::string::npos ? ident->name : ident->name.substr(dot + 1);
    }
    return std::nullopt;
}

// True when the scrutinee is a bare variant literal and the pattern names
// the other variant of its kind: the arm is never taken.
bool arm_never_matches(const Expr& scrutinee, const Pattern& pattern) {
    const auto literal = literal_variant(scrutinee);
    if (!literal) return false;
    const auto named = pattern_variant(pattern);
    if (!named || *named == *literal) return false;
    const bool result = *literal == "Ok" || *literal == "Err";
    if (result) return *named == "Ok" || *named == "Err";
    return *named == "Some" || *named == "None";
}

}  // namespace

std::string match_value_c_type(GenerationContext& cx, const Expr::Match& match,
                               const std::string& fallback) {
    // Inference may meet a match before the locals it reads are declared
    // (the last statement of a branch is typed before the branch is
    // written); it gives the fallback then, and the match is written or
    // refused when it is emitted.
    if (!match.scrutinee->is<Expr::Tuple>() && !lang_type_of(cx, *match.scrutinee)) {
        const std::string t = infer_c_type(cx, *match.scrutinee, "");
        if (t.empty() || c_is_void(t)) return fallback;
    }
    const Subject subject = subject_of(cx, *match.scrutinee, "__match_val");
    for (const front::MatchArm& arm : match.arms) {
        if (ends_flow(arm.body) || arm_never_matches(*match.scrutinee, arm.pattern)) continue;
        const Analysis analysis = analysis_of(cx, arm.pattern, subject.place);
        BindingScope scope(cx, analysis.bindings, nullptr);
        const std::string t = infer_c_type(cx, arm.body, "");
        if (!t.empty() && !c_is_void(t)) return t;
    }
    return fallback;
}

std::string iflet_value_c_type(GenerationContext& cx, const Expr::IfLet& iflet,
                               const std::string& fallback) {
    if (!iflet.else_body) return "void";
    if (!lang_type_of(cx, *iflet.value)) {
        // As for a match: a value not typed yet gives the fallback.
        const std::string t = infer_c_type(cx, *iflet.value, "");
        if (t.empty() || c_is_void(t)) return fallback;
    }
    {
        const Subject subject = subject_of(cx, *iflet.value, "__iflet");
        const Analysis analysis = analysis_of(cx, iflet.pattern, subject.place);
        BindingScope scope(cx, analysis.bindings, nullptr);
        const std::string t = type_of_list(cx, iflet.then_body);
        if (!t.empty()) return t;
    }
    const std::string t = type_of_list(cx, *iflet.else_body);
    return t.empty() ? fallback : t;
}

namespace {

// The Ok or Some payload type one value tells: the argument of an `Ok(x)` or
// `Some(x)` written there, else the declared type of the value.
std::optional<Type> payload_of_value(GenerationContext& cx, const Expr& value) {
    if (const auto* call = value.get_if<Expr::Call>(); call && call->args.size() == 1) {
        std::string name;
        if (const auto* ident = call->callee->get_if<Expr::Ident>()) name = ident->name;
        if (const auto* path = call->callee->get_if<Expr::Path>();
            path && !path->segments.empty()) {
            name = path->segments.back();
        }
        if (name == "Ok" || name == "Some") {
            if (auto lang = lang_type_of(cx, call->args.front())) return lang;
            return std::nullopt;
        }
        if (name == "Err") return std::nullopt;
    }
    const auto lang = lang_type_of(cx, value);
    if (!lang) return std::nullopt;
    if (auto inner = result_ok_type(*lang)) return inner;
    return option_payload_type(*lang);
}

std::optional<Type> payload_of_list(GenerationContext& cx, const std::vector<Stmt>& stmts) {
    if (stmts.empty()) return std::nullopt;
    const auto* last = stmts.back().get_if<Stmt::Expr>();
    if (!last) return std::nullopt;
    return chosen_payload_type(cx, last->expr);
}

}  // namespace

std::optional<Type> chosen_payload_type(GenerationContext& cx, const Expr& expr) {
    if (const auto* match = expr.get_if<Expr::Match>()) {
        if (!match->scrutinee->is<Expr::Tuple>() && !lang_type_of(cx, *match->scrutinee)) {
            const std::string t = infer_c_type(cx, *match->scrutinee, "");
            if (t.empty() || c_is_void(t)) return std::nullopt;
        }
        const Subject subject = subject_of(cx, *match->scrutinee, "__match_val");
        for (const front::MatchArm& arm : match->arms) {
            if (ends_flow(arm.body) || arm_never_matches(*match->scrutinee, arm.pattern)) continue;
            const Analysis analysis = analysis_of(cx, arm.pattern, subject.place);
            BindingScope scope(cx, analysis.bindings, nullptr);
            if (auto found = chosen_payload_type(cx, arm.body)) return found;
        }
        return std::nullopt;
    }
    if (const auto* branch = expr.get_if<Expr::If>()) {
        if (auto found = payload_of_list(cx, branch->then_body)) return found;
        for (const front::ElseIfBranch& link : branch->else_ifs) {
            if (!link.pattern.is<Pattern::Wildcard>()) continue;
            if (auto found = payload_of_list(cx, link.body)) return found;
        }
        if (branch->else_body) return payload_of_list(cx, *branch->else_body);
        return std::nullopt;
    }
    if (const auto* block = expr.get_if<Expr::Block>()) return payload_of_list(cx, block->stmts);
    return payload_of_value(cx, expr);
}

namespace {

// The arms of a match: each taken arm runs, and with a target leaves its
// value there. `n` numbers the match's own C names.
void emit_match_arms(GenerationContext& cx, CSink& out, const Expr::Match& match,
                     const std::string& n, const ValueTarget* target) {
    const std::string done = "__match_done_" + n;
    const Subject subject =
        subject_of(cx, *match.scrutinee,
                   match.scrutinee->is<Expr::Tuple>() ? "__tuple_" + n : "__match_val_" + n);
    std::vector<const Pattern*> patterns;
    for (const front::MatchArm& arm : match.arms) {
        if (!arm_never_matches(*match.scrutinee, arm.pattern)) patterns.push_back(&arm.pattern);
    }
    write_subject(cx, out, subject, patterns);
    out << "int " << done << " = 0;\n";
    bool first = true;
    for (std::size_t i = 0; i < match.arms.size(); ++i) {
        const front::MatchArm& arm = match.arms[i];
        // An arm for the other variant of a bare `Ok(..)` or `Some(..)` is
        // never taken; its bindings may have no type to declare them with.
        if (arm_never_matches(*match.scrutinee, arm.pattern)) continue;
        const Analysis analysis = analysis_of(cx, arm.pattern, subject.place);
        const std::string condition = analysis.condition();
        out << "if (" << (first ? "" : "!" + done + " && ") << condition << ") {\n";
        first = false;
        {
            BindingScope scope(cx, analysis.bindings, &out, [&arm, &cx](const std::string& name) {
                return vec_param_needs_copy(cx, name, arm.body);
            });
            if (arm.guard) {
                out << "if (";
                emit_expr(cx, out, *arm.guard);
                out << ") {\n";
            }
            out << done << " = 1;\n";
            if (target) {
                emit_value_into(cx, out, arm.body, *target);
                // The tree goes with the match's value, counted as parse
                // counted it: the matched Result no longer holds it.
                if (subject.declarations.size() == 1 &&
                    hands_over_tree(cx, *match.scrutinee, arm)) {
                    out << subject.place.text << ".data.ptr_val = NULL;\n";
                }
            } else {
                emit_effect(cx, out, arm.body);
            }
            if (arm.guard) out << "}\n";
        }
        out << "}\n";
        // An arm that always matches takes every value left: the arms after
        // it are never reached.
        if (condition == "1" && !arm.guard) break;
    }
    out << "(void)" << done << ";\n";
}

}  // namespace

void emit_match(GenerationContext& cx, CSink& out, const Expr::Match& match, const Expr& whole,
                bool as_statement) {
    const std::string n = std::to_string(temp_counter_next(cx));
    const std::string result = "__match_result_" + n;
    std::string t = as_statement ? "" : infer_c_type(cx, whole, "");
    if (!as_statement && (t.empty() || c_is_unknown(t) || c_is_function_pointer(t))) {
        // Arms choosing functions or closures give a function pointer.
        if (auto chosen = chosen_function_type(cx, whole)) t = *chosen;
    }
    if (!as_statement) t = value_type_or_int(t);
    const ValueTarget target(result, as_statement ? nullptr : recorded_type_as(cx, whole, t));
    out << (as_statement ? "{\n" : "({\n");
    if (!as_statement) out << c_declaration(t, result) << " = {0};\n";
    emit_match_arms(cx, out, match, n, as_statement ? nullptr : &target);
    if (as_statement) {
        out << "}";
    } else {
        out << result << ";\n})";
    }
}

void emit_match_into(GenerationContext& cx, CSink& out, const Expr::Match& match,
                     const ValueTarget& target) {
    out << "{\n";
    emit_match_arms(cx, out, match, std::to_string(temp_counter_next(cx)), &target);
    out << "}\n";
}

void emit_if_let_into(GenerationContext& cx, CSink& out, const Expr::IfLet& iflet,
                      const ValueTarget& target) {
    emit_iflet_chain(cx, out, iflet.pattern, *iflet.value, iflet.then_body, iflet.else_ifs, 0,
                     iflet.else_body, Mode::Value, target);
}

void emit_if_let(GenerationContext& cx, CSink& out, const Expr::IfLet& iflet, const Expr& whole,
                 bool as_statement) {
    std::string t = as_statement ? "void" : infer_c_type(cx, whole, "");
    if (t.empty() && iflet.else_body) t = "int64_t";
    if (c_is_void(t) || t.empty()) {
        out << (as_statement ? "" : "({\n");
        emit_iflet_chain(cx, out, iflet.pattern, *iflet.value, iflet.then_body, iflet.else_ifs, 0,
                         iflet.else_body, Mode::Statement, "");
        out << (as_statement ? "" : "})");
        return;
    }
    const ValueTarget result("__iflet_res_" + std::to_string(temp_counter_bump(cx)),
                             recorded_type_as(cx, whole, t));
    out << "({\n" << t << " " << result.name << " = {0};\n";
    emit_iflet_chain(cx, out, iflet.pattern, *iflet.value, iflet.then_body, iflet.else_ifs, 0,
                     iflet.else_body, Mode::Value, result);
    out << result.name << ";\n})";
}

bool has_let_links(const Expr::If& branch) {
    for (const front::ElseIfBranch& link : branch.else_ifs) {
        if (!link.pattern.is<Pattern::Wildcard>()) return true;
    }
    return false;
}

void emit_if_with_let_links(GenerationContext& cx, CSink& out, const Expr::If& branch,
                            BranchMode mode, const ValueTarget& target) {
    out << "if (";
    emit_expr(cx, out, *branch.cond);
    out << ") {\n";
    emit_branch_body(cx, out, branch.then_body, mode, target);
    out << "}";
    emit_else_part(cx, out, branch.else_ifs, 0, branch.else_body, mode, target);
    out << "\n";
}

void emit_iflet_return(GenerationContext& cx, CSink& out, const Expr::IfLet& iflet) {
    emit_iflet_chain(cx, out, iflet.pattern, *iflet.value, iflet.then_body, iflet.else_ifs, 0,
                     iflet.else_body, Mode::Return, "");
}

void emit_while_let(GenerationContext& cx, CSink& out, const Expr::WhileLet& loop) {
    const std::string name = "__iflet_" + std::to_string(temp_counter_next(cx));
    const Subject subject = subject_of(cx, *loop.value, name);
    out << "while (1) {\n";
    write_subject(cx, out, subject, {&loop.pattern});
    const Analysis analysis = analysis_of(cx, loop.pattern, subject.place);
    out << "if (!(" << analysis.condition() << ")) break;\n";
    BindingScope scope(cx, analysis.bindings, &out, [&loop, &cx](const std::string& name) {
        return vec_param_needs_copy(cx, name, loop.body);
    });
    for (const Stmt& stmt : loop.body) emit_stmt(cx, out, stmt);
    out << "}\n";
}

}  // namespace vyr::codegen
