// Type compatibility, the predicates and transformations the checker applies
// to types, and the structural text of types in messages.
#include "sema/type_compat.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "front/token_utf8.h"
#include "sema/instance_names.h"
#include "sema/type_shape.h"
#include "sema/uppercase.h"

namespace vyr::sema {

using front::Type;
using front::TypeKind;

namespace {

// The Custom names that stand for a built-in type, compared whole. C's own
// scalar type names are among them, for extern functions declared with the
// exact C types of their parameters.
constexpr std::array int_aliases{"i8",      "u8",       "i16",     "u16",     "i32",
                                 "u32",     "i64",      "u64",     "int",     "usize",
                                 "isize",   "int8_t",   "uint8_t", "int16_t", "uint16_t",
                                 "int32_t", "uint32_t", "int64_t", "uint64_t"};
constexpr std::array float_aliases{"f32", "f64", "float", "double"};
constexpr std::array bool_aliases{"bool"};
constexpr std::array string_aliases{"str", "String", "string"};

// Templated on the length because each alias list is a `std::array` of a different size. `name ==
// s` compares characters, not pointers.
template <std::size_t N>
bool in_list(const std::array<const char*, N>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const char* s) { return name == s; });
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // `substr` clamps to the end of `text`, so a text shorter than the prefix yields a shorter
    // piece that compares unequal, and no length check is needed.
    return text.substr(0, prefix.size()) == prefix;
}

// Whether the Custom name `name` stands for the built-in type `builtin`.
bool is_alias_of(const Type& builtin, std::string_view name) {
    switch (builtin.kind()) {
        case TypeKind::Int:
            return in_list(int_aliases, name);
        case TypeKind::Float:
            return in_list(float_aliases, name);
        case TypeKind::Bool:
            return in_list(bool_aliases, name);
        case TypeKind::String:
            return in_list(string_aliases, name);
        case TypeKind::Array:
            // Only the outer name counts: "Vec<Float>" stands for any Array, whatever its element,
            // while "Vector" does not match because the "<" is required.
            return name == "Vec" || (name.size() > 3 && starts_with(name, "Vec<"));
        default:
            return false;
    }
}

// The "<" keeps names that merely begin the same way, such as "OptionSet", from being taken for an
// Option.
bool is_option_name(std::string_view name) {
    return name == "Option" || starts_with(name, "Option<");
}

// The dotted and the "::" spelling are both listed because this test runs on the raw name, before
// normalize_path is applied.
bool is_none_name(std::string_view name) {
    return name == "None" || name == "Option::None" || name == "Option.None";
}

// The part of a segment before its first "<".
std::string_view base_name(std::string_view segment) {
    return segment.substr(0, segment.find('<'));
}

// Compares two Custom names by ever looser tests: None against an Option, the whole normalized
// path, the last segment, then the last segment without its arguments. "geo.Point" and
// "shapes::Point" agree on the third, "Pair<Int>" and "Pair<Float>" on the fourth.
bool customs_compatible(std::string_view n, std::string_view m) {
    if ((is_option_name(n) && is_none_name(m)) || (is_option_name(m) && is_none_name(n)))
        return true;
    // These strings must outlive the views taken below, since last_segment and base_name return
    // pieces of them rather than copies.
    const std::string nn = normalize_path(n);
    const std::string nm = normalize_path(m);
    if (nn == nm) return true;
    const std::string_view ln = last_segment(nn, "::");
    const std::string_view lm = last_segment(nm, "::");
    if (ln == lm) return true;
    const std::string_view bn = base_name(ln);
    // A segment that starts with "<" has an empty base, and two such segments must not match on
    // that alone.
    return !bn.empty() && bn == base_name(lm);
}

// The alias rules, tried with `a` as the built-in side; the caller tries both
// orders.
bool alias_compatible(const Type& a, const Type& b) {
    // Int accepts both Float and Ptr, yet Float and Ptr do not accept each other, which is one
    // reason the relation is not transitive.
    if (a.is<Type::Int>() && (b.is<Type::Float>() || b.is<Type::Ptr>())) return true;
    if (a.is<Type::String>()) {
        const auto* ptr = b.get_if<Type::Ptr>();
        // Only a pointer directly to Int pairs with String; the pointee's kind is tested exactly,
        // so a Custom alias such as "u8" behind the pointer does not count here.
        if (ptr && ptr->inner->is<Type::Int>()) return true;
    }
    if (const auto* custom = b.get_if<Type::Custom>()) {
        if (is_alias_of(a, custom->name)) return true;
        const std::string& n = custom->name;
        if (a.is<Type::Void>() && (n.find('.') != std::string::npos || n == "R" || n == "T"))
            return true;
    }
    return false;
}

// Whether `instance` is the generic type `generic` named as the instance the
// monomorphiser made of it ("Pair_Float" for Pair<Float>): a program's
// instances are typed again after they are made, where a parameter still
// written Pair<Float> is passed a value of the instance.
bool names_instance(const Type& generic, const Type& instance) {
    // `as` requires both types to be Custom. The caller ensures this by comparing kinds first, and
    // it tries both orders because only one side can be the generic.
    const auto& args = generic.as<Type::Custom>().args;
    const auto& name = instance.as<Type::Custom>().name;
    if (args.empty() || !instance.as<Type::Custom>().args.empty()) return false;
    const std::string_view base = generic_base(generic);
    // A cheap rejection before the instance name is built: "Pair_Float" is longer than "Pair" and
    // begins with it, so it goes on, while "Pair" itself or "Point" stops here.
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) return false;
    // The prefix alone proves nothing, so the whole name must equal the one built from these
    // arguments; an instance of Pair made for other arguments has to fail.
    return name == instance_name(std::string(base), args.list());
}

// Treats Ref and Ptr alike, which lets a Ref to a type match a Ptr to it. Null means the type is
// neither.
const Type* pointee(const Type& t) {
    if (const auto* r = t.get_if<Type::Ref>()) return r->inner.get();
    if (const auto* p = t.get_if<Type::Ptr>()) return p->inner.get();
    return nullptr;
}

// Order and length both matter, and two empty lists are compatible.
bool lists_compatible(const std::vector<Type>& a, const std::vector<Type>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!types_compatible(a[i], b[i])) return false;
    return true;
}

// Compares types part by part, calling back into types_compatible for each part, so the loose
// rules hold at every depth: Array(Int) is compatible with Array(Float) because Int is with Float.
// Callers that care about that difference need number_kinds_apart as well.
bool structurally_compatible(const Type& a, const Type& b) {
    const Type* pa = pointee(a);
    const Type* pb = pointee(b);
    // Must come before the kind test, which would turn away a Ref against a Ptr. A reference
    // against a plain value falls through and fails there.
    if (pa && pb) return types_compatible(*pa, *pb);
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case TypeKind::Array:
            return types_compatible(*a.as<Type::Array>().element, *b.as<Type::Array>().element);
        case TypeKind::Tuple:
            return lists_compatible(a.as<Type::Tuple>().elements, b.as<Type::Tuple>().elements);
        case TypeKind::Func: {
            const auto& fa = a.as<Type::Func>();
            const auto& fb = b.as<Type::Func>();
            return lists_compatible(fa.params, fb.params) && types_compatible(*fa.ret, *fb.ret);
        }
        case TypeKind::Optional:
            return types_compatible(*a.as<Type::Optional>().inner, *b.as<Type::Optional>().inner);
        case TypeKind::Custom:
            return customs_compatible(a.as<Type::Custom>().name, b.as<Type::Custom>().name) ||
                   names_instance(a, b) || names_instance(b, a);
        default:
            return false;
    }
}

// A name of fewer than three characters, each an upper-case letter or "_"
// (the empty name included): the shape of a generic parameter.
bool is_short_upper_name(std::string_view name) {
    // A UTF-8 character takes at most four bytes, so twelve bytes or more hold at least three
    // characters. Shorter names still need the exact count below.
    if (name.size() >= 3 * 4) return false;  // cheap bound before decoding
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < name.size()) {
        const front::DecodedChar c = front::decode_utf8(name, pos);
        if (c.value != U'_' && !is_uppercase(c.value)) return false;
        pos += c.length;
        ++count;
    }
    return count < 3;
}

void append_quoted(std::string& out, std::string_view name) {
    out += '"';
    std::size_t pos = 0;
    while (pos < name.size()) {
        const front::DecodedChar c = front::decode_utf8(name, pos);
        switch (c.value) {
            case U'"':
                out += "\\\"";
                break;
            case U'\\':
                out += "\\\\";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\0':
                out += "\\0";
                break;
            default:
                if (c.value < 0x20 || (c.value >= 0x7F && c.value < 0xA0)) {
                    char buffer[16];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", unsigned(c.value));
                    out += buffer;
                } else {
                    // Copies the source bytes instead of encoding the decoded value again, so
                    // printable text reaches the message unchanged.
                    out.append(name.substr(pos, c.length));
                }
        }
        pos += c.length;
    }
    out += '"';
}

// Declared ahead because append_list and append_wrapped call it while it calls them, which is how
// nested types are written.
void append_type_text(std::string& out, const Type& type);

void append_list(std::string& out, const std::vector<Type>& types) {
    out += '[';
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i != 0) out += ", ";
        append_type_text(out, types[i]);
    }
    out += ']';
}

void append_wrapped(std::string& out, const char* variant, const Type& inner) {
    out += variant;
    out += '(';
    append_type_text(out, inner);
    out += ')';
}

void append_type_text(std::string& out, const Type& type) {
    const char* variant = front::kind_name(type.kind());
    switch (type.kind()) {
        case TypeKind::Custom:
        case TypeKind::Generic:
            out += variant;
            out += '(';
            // Only the name is written for a Custom; its `args` are not listed separately.
            append_quoted(out, type.is<Type::Custom>() ? type.as<Type::Custom>().name
                                                       : type.as<Type::Generic>().name);
            out += ')';
            return;
        case TypeKind::Ref:
            return append_wrapped(out, variant, *type.as<Type::Ref>().inner);
        case TypeKind::Ptr:
            return append_wrapped(out, variant, *type.as<Type::Ptr>().inner);
        case TypeKind::Array:
            return append_wrapped(out, variant, *type.as<Type::Array>().element);
        case TypeKind::Optional:
            return append_wrapped(out, variant, *type.as<Type::Optional>().inner);
        case TypeKind::Tuple:
            out += "Tuple(";
            append_list(out, type.as<Type::Tuple>().elements);
            out += ')';
            return;
        case TypeKind::Func:
            out += "Func { params: ";
            append_list(out, type.as<Type::Func>().params);
            out += ", ret: ";
            append_type_text(out, *type.as<Type::Func>().ret);
            out += " }";
            return;
        default:
            out += variant;
            return;
    }
}

// Whether `given` holds a number of the other kind than `declared` at the
// same place, counting only places inside shared storage when `shared` is
// false on entry (it turns true below a vector, a map or any other generic
// type but Option and Result).
bool number_kinds_apart(const Type& given, const Type& declared, bool shared) {
    // References are stripped without setting `shared`, so a number behind a Ref is judged like
    // the number itself.
    const Type& g = without_refs(given);
    const Type& d = without_refs(declared);
    // Differing kinds count only in shared storage. Tuple([Int]) against Tuple([Float]) gives
    // false when entered with `shared` false, but Array(Int) against Array(Float) gives true,
    // since the vector step passes true for its elements.
    if ((g.is<Type::Int>() && d.is<Type::Float>()) || (g.is<Type::Float>() && d.is<Type::Int>()))
        return shared;
    const std::optional<Type> given_element = vector_element(g);
    const std::optional<Type> declared_element = vector_element(d);
    if (given_element && declared_element)
        return number_kinds_apart(*given_element, *declared_element, true);
    const auto* gt = g.get_if<Type::Tuple>();
    const auto* dt = d.get_if<Type::Tuple>();
    if (gt && dt && gt->elements.size() == dt->elements.size()) {
        for (std::size_t i = 0; i < gt->elements.size(); ++i)
            if (number_kinds_apart(gt->elements[i], dt->elements[i], shared)) return true;
        return false;
    }
    const std::vector<Type>* ga = generic_args(g);
    const std::vector<Type>* da = generic_args(d);
    // Shapes that cannot be paired up are reported as no number mismatch; whether they fit at all
    // is left to types_compatible.
    if (!ga || !da || ga->size() != da->size() || generic_base(g) != generic_base(d)) return false;
    // The flag is only ever raised: an Option inside a vector stays shared, while an Option
    // outside one leaves its payload convertible.
    const bool by_value = generic_base(d) == "Option" || generic_base(d) == "Result";
    for (std::size_t i = 0; i < ga->size(); ++i)
        if (number_kinds_apart((*ga)[i], (*da)[i], shared || !by_value)) return true;
    return false;
}

// The name a call's callee is written with (its last segment).
std::string_view callee_name(const front::Expr::Call& call) {
    // Both forms give the bare constructor name, so `Some` and `Option::Some` are treated alike.
    // Any other callee yields an empty name, which matches none of the names tested by the caller.
    if (const auto* ident = call.callee->get_if<front::Expr::Ident>()) return ident->name;
    if (const auto* path = call.callee->get_if<front::Expr::Path>();
        path && !path->segments.empty())
        return path->segments.back();
    return {};
}

}  // namespace

// Walks the expression and both types together for as long as the value is a literal. It looks
// only at number kinds, so a true result does not mean the types are compatible.
bool stores_by_declared_kind(const front::Expr& value, const Type& given, const Type& declared) {
    using front::Expr;
    // A literal is written out in place: each part is stored by its own rule.
    if (const auto* tuple = value.get_if<Expr::Tuple>()) {
        const auto* gt = without_refs(given).get_if<Type::Tuple>();
        const auto* dt = without_refs(declared).get_if<Type::Tuple>();
        // Without matching shapes the elements cannot be paired, so there is no number mismatch to
        // report.
        if (!gt || !dt || gt->elements.size() != tuple->elements.size() ||
            dt->elements.size() != tuple->elements.size())
            return true;
        for (std::size_t i = 0; i < tuple->elements.size(); ++i)
            if (!stores_by_declared_kind(tuple->elements[i], gt->elements[i], dt->elements[i]))
                return false;
        return true;
    }
    if (const auto* call = value.get_if<Expr::Call>(); call && call->args.size() == 1) {
        const std::string_view name = callee_name(*call);
        // Both stay empty for any other callee, or when a type has no such payload. Control then
        // falls through, so a one-element `vec` call still reaches the test for it below.
        std::optional<Type> g, d;
        if (name == "Some") g = option_payload(given), d = option_payload(declared);
        if (name == "Ok") g = result_ok_payload(given), d = result_ok_payload(declared);
        if (name == "Err") g = result_err_payload(given), d = result_err_payload(declared);
        if (g && d) return stores_by_declared_kind(call->args.front(), *g, *d);
    }
    // With elements of type Int and a declared element Float, a `vec` call passes because each
    // number is checked as a lone value. A variable already holding that vector reaches the final
    // line instead and is refused.
    if (const auto* call = value.get_if<Expr::Call>(); call && callee_name(*call) == "vec") {
        const std::optional<Type> g = vector_element(given);
        const std::optional<Type> d = vector_element(declared);
        if (!g || !d) return true;
        for (const Expr& element : call->args)
            if (!stores_by_declared_kind(element, *g, *d)) return false;
        return true;
    }
    return !number_kinds_apart(given, declared, false);
}

bool same_without_conversion(const Type& a, const Type& b) {
    // Starting with `shared` true makes even a lone Int against Float count as different, though
    // types_compatible accepts that pair.
    return types_compatible(a, b) && !number_kinds_apart(a, b, true);
}

bool types_compatible(const Type& a, const Type& b) {
    if (a == b) return true;
    if (a.is<Type::Unknown>() || b.is<Type::Unknown>()) return true;
    // Trying both orders keeps the relation symmetric, since the alias rules expect the built-in
    // type first.
    if (alias_compatible(a, b) || alias_compatible(b, a)) return true;
    return structurally_compatible(a, b);
}

bool is_lenient_type(const DeclarationTable& decls, const Type& type) {
    // Only Ref is peeled. A Ptr ends the loop and falls to the default, so it is not lenient
    // whatever it points to.
    const Type* t = &type;
    while (const auto* ref = t->get_if<Type::Ref>()) t = ref->inner.get();
    switch (t->kind()) {
        case TypeKind::Void:
        case TypeKind::Generic:
        case TypeKind::Unknown:
            return true;
        case TypeKind::Custom: {
            const std::string& n = t->as<Type::Custom>().name;
            // Of the two separators only "." makes a name lenient by itself; a name with "::"
            // needs the "std::" prefix or an entry in `decls.enums` under its full spelling.
            return is_short_upper_name(n) || n.find('.') != std::string::npos ||
                   starts_with(n, "std::") || decls.enums.contains(n);
        }
        default:
            return false;
    }
}

bool type_mentions_generic(const Type& type, const std::vector<std::string>& names) {
    switch (type.kind()) {
        case TypeKind::Custom:
            // The name is compared whole and the `args` of a Custom are not searched.
            return std::find(names.begin(), names.end(), type.as<Type::Custom>().name) !=
                   names.end();
        case TypeKind::Generic:
            return true;
        case TypeKind::Ref:
            return type_mentions_generic(*type.as<Type::Ref>().inner, names);
        case TypeKind::Array:
            return type_mentions_generic(*type.as<Type::Array>().element, names);
        case TypeKind::Tuple: {
            const auto& elements = type.as<Type::Tuple>().elements;
            return std::any_of(elements.begin(), elements.end(),
                               [&](const Type& e) { return type_mentions_generic(e, names); });
        }
        case TypeKind::Func: {
            const auto& func = type.as<Type::Func>();
            for (const Type& p : func.params)
                if (type_mentions_generic(p, names)) return true;
            return type_mentions_generic(*func.ret, names);
        }
        default:
            return false;
    }
}

Type replace_in_type(const Type& type,
                     const std::function<std::optional<Type>(const Type&)>& replace) {
    // The result is returned without being searched again, so a replacement that contains the very
    // part it replaces cannot cause endless recursion.
    if (std::optional<Type> replaced = replace(type)) return std::move(*replaced);
    auto sub = [&](const Type& t) { return replace_in_type(t, replace); };
    switch (type.kind()) {
        case TypeKind::Ref:
            return Type::ref(sub(*type.as<Type::Ref>().inner));
        case TypeKind::Array:
            return Type::array(sub(*type.as<Type::Array>().element));
        case TypeKind::Optional:
            return Type::optional(sub(*type.as<Type::Optional>().inner));
        case TypeKind::Tuple: {
            std::vector<Type> elements;
            for (const Type& e : type.as<Type::Tuple>().elements) elements.push_back(sub(e));
            return Type::tuple(std::move(elements));
        }
        case TypeKind::Func: {
            std::vector<Type> params;
            for (const Type& p : type.as<Type::Func>().params) params.push_back(sub(p));
            return Type::func(std::move(params), sub(*type.as<Type::Func>().ret));
        }
        default:
            // A Custom is copied here with its arguments untouched, as is any type without parts,
            // so `replace` never sees those arguments.
            return type;
    }
}

// Replacing "Item" by String turns Tuple([Generic("Item"), Int]) into Tuple([String, Int]).
Type substitute_generic(const Type& type, const std::string& name, const Type& replacement) {
    return replace_in_type(type, [&](const Type& part) -> std::optional<Type> {
        if (part.kind() == TypeKind::Generic && part.as<Type::Generic>().name == name)
            return replacement;
        return std::nullopt;
    });
}

bool is_print_builtin(std::string_view name) {
    // Names are matched whole, so a qualified spelling such as "io::print" is not recognised.
    return name == "print" || name == "println" || name == "eprintln" || name == "format";
}

bool starts_uppercase(std::string_view name) {
    if (name.empty()) return false;
    const char32_t c = front::decode_utf8(name, 0).value;
    if (c >= U'A' && c <= U'Z') return true;
    // No upper-case letter lies between "Z" and 0xC0, so that range skips the lookup. The
    // replacement character is excluded so that malformed UTF-8 does not count as a letter.
    return c >= 0xC0 && c != front::replacement_character && is_uppercase(c);
}

std::string normalize_path(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    // Going byte by byte is sound in UTF-8, where the byte for "." never occurs inside a longer
    // character. Each dot adds one byte, so the reserved size is only a lower bound.
    for (char c : name) {
        if (c == '.')
            out += "::";
        else
            out += c;
    }
    return out;
}

Type literal_type(const front::Literal& literal) {
    switch (literal.kind()) {
        case front::LiteralKind::Int:
            return Type::Int{};
        case front::LiteralKind::Float:
            return Type::Float{};
        case front::LiteralKind::Bool:
            return Type::Bool{};
        case front::LiteralKind::String:
            return Type::String{};
        case front::LiteralKind::Char:
            return Type::Char{};
    }
    // Reached only by a kind the switch does not list. Unknown is compatible with everything, so
    // such a literal would cause no type mismatch.
    return Type::Unknown{};
}

std::string type_text(const Type& type) {
    std::string out;
    append_type_text(out, type);
    return out;
}

// Returns a view into `name`, so the caller must keep that text alive. "a::b::c" gives "c", and a
// name ending in the separator gives an empty view.
std::string_view last_segment(std::string_view name, std::string_view separator) {
    const std::size_t at = name.rfind(separator);
    return at == std::string_view::npos ? name : name.substr(at + separator.size());
}

}  // namespace vyr::sema
