// Shapes of structured types.
#include "sema/type_shape.h"

#include "front/parser.h"

namespace vyr::sema {

using front::Type;

std::string_view generic_base(const Type& type) {
    const auto* custom = type.get_if<Type::Custom>();
    if (!custom) return {};
    const std::string_view name = custom->name;
    return name.substr(0, name.find('<'));
}

const std::vector<Type>* generic_args(const Type& type) {
    const auto* custom = type.get_if<Type::Custom>();
    if (!custom || custom->args.empty()) return nullptr;
    return &custom->args.list();
}

bool is_generic(const Type& type, std::string_view base, std::size_t count) {
    const std::vector<Type>* args = generic_args(type);
    return args && args->size() == count && generic_base(type) == base;
}

const Type& without_refs(const Type& type) {
    const Type* t = &type;
    while (const auto* r = t->get_if<Type::Ref>()) t = r->inner.get();
    return *t;
}

std::optional<Type> vector_element(const Type& type) {
    const Type& t = without_refs(type);
    if (const auto* array = t.get_if<Type::Array>()) return *array->element;
    if (is_generic(t, "Vec", 1)) return t.as<Type::Custom>().args[0];
    return std::nullopt;
}

std::optional<Type> iteration_element(const Type& type) {
    if (std::optional<Type> element = vector_element(type)) return element;
    const Type& t = without_refs(type);
    if (is_generic(t, "Map", 2)) return Type::tuple(t.as<Type::Custom>().args.list());
    return std::nullopt;
}

std::optional<Type> option_payload(const Type& type) {
    if (const auto* optional = type.get_if<Type::Optional>()) return *optional->inner;
    if (is_generic(type, "Option", 1)) return type.as<Type::Custom>().args[0];
    return std::nullopt;
}

std::optional<Type> result_ok_payload(const Type& type) {
    if (is_generic(type, "Result", 2)) return type.as<Type::Custom>().args[0];
    return std::nullopt;
}

std::optional<Type> result_err_payload(const Type& type) {
    if (is_generic(type, "Result", 2)) return type.as<Type::Custom>().args[1];
    return std::nullopt;
}

Type generic_type(std::string_view base, std::vector<Type> args) {
    std::string text(base);
    text += '<';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) text += ',';
        text += front::type_display_name(args[i]);
    }
    text += '>';
    return Type::custom(std::move(text), std::move(args));
}

Type fill_unknown_args(Type a, const Type& b) {
    if (a.is<Type::Unknown>()) return b;
    // A function type (a closure whose parameters nothing typed) is filled
    // part by part.
    const auto* func = a.get_if<Type::Func>();
    const auto* other = b.get_if<Type::Func>();
    if (func && other && func->params.size() == other->params.size()) {
        std::vector<Type> params;
        for (std::size_t i = 0; i < func->params.size(); ++i)
            params.push_back(fill_unknown_args(func->params[i], other->params[i]));
        return Type::func(std::move(params), fill_unknown_args(*func->ret, *other->ret));
    }
    const std::vector<Type>* theirs = generic_args(b);
    auto* custom = a.get_if<Type::Custom>();
    if (!custom || !theirs || custom->args.size() != theirs->size() ||
        generic_base(a) != generic_base(b))
        return a;
    std::vector<Type> args = custom->args.take();
    for (std::size_t i = 0; i < args.size(); ++i)
        args[i] = fill_unknown_args(std::move(args[i]), (*theirs)[i]);
    const std::string base(generic_base(a));
    return generic_type(base, std::move(args));
}

namespace {

bool is_number_pair(const Type& a, const Type& b) {
    return (a.is<Type::Int>() && b.is<Type::Float>()) || (a.is<Type::Float>() && b.is<Type::Int>());
}

// `widen`: an Int and a Float may stand for each other, the earlier type
// `a` holding both (C converts the number); elsewhere, such as inside a
// vector, the two are held differently and do not mix.
std::optional<Type> join_types(const Type& a, const Type& b, bool widen);

std::optional<std::vector<Type>> join_lists(const std::vector<Type>& a, const std::vector<Type>& b,
                                            bool widen) {
    if (a.size() != b.size()) return std::nullopt;
    std::vector<Type> joined;
    joined.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::optional<Type> element = join_types(a[i], b[i], widen);
        if (!element) return std::nullopt;
        joined.push_back(std::move(*element));
    }
    return joined;
}

// Generic instances of one base: an Option's or a Result's payloads may be
// an Int and a Float (`a`'s type; the payload slot converts), any other argument must
// agree up to Unknown.
std::optional<Type> join_generic(const Type& a, const Type& b, bool widen) {
    const std::vector<Type>* ours = generic_args(a);
    const std::vector<Type>* theirs = generic_args(b);
    const std::string_view base = generic_base(a);
    if (!ours || !theirs || ours->size() != theirs->size() || base != generic_base(b))
        return std::nullopt;
    const bool payloads = widen && (base == "Option" || base == "Result");
    std::vector<Type> args;
    for (std::size_t i = 0; i < ours->size(); ++i) {
        std::optional<Type> arg = join_types((*ours)[i], (*theirs)[i], false);
        if (!arg && payloads && is_number_pair((*ours)[i], (*theirs)[i])) arg = (*ours)[i];
        if (!arg) return std::nullopt;
        args.push_back(std::move(*arg));
    }
    return generic_type(base, std::move(args));
}

// A vector written [T] beside one written Vec<T>: one type, kept as `a`
// writes it.
std::optional<Type> join_vectors(const Type& a, const Type& b) {
    const std::optional<Type> ours = vector_element(a);
    const std::optional<Type> theirs = vector_element(b);
    if (!ours || !theirs) return std::nullopt;
    std::optional<Type> element = join_types(*ours, *theirs, false);
    if (!element) return std::nullopt;
    if (a.is<Type::Array>()) return Type::array(std::move(*element));
    return generic_type("Vec", {std::move(*element)});
}

// Whether `bare` is a container written without what it holds (`Vec.new()`
// gives a Vec, `Map.new()` a Map, a bare `None` an Option) beside `full`,
// the same container that says what it holds: the two are one type, `full`.
bool is_bare_form_of(const Type& bare, const Type& full) {
    const auto* custom = bare.get_if<Type::Custom>();
    if (!custom || !custom->args.empty()) return false;
    if (custom->name == "None") return option_payload(full).has_value();
    if (custom->name == "Vec") return vector_element(full).has_value() && !full.is<Type::Ref>();
    return custom->name == "Map" && is_generic(full, "Map", 2);
}

std::optional<Type> join_types(const Type& a, const Type& b, bool widen) {
    if (a.is<Type::Unknown>() || is_bare_form_of(a, b)) return b;
    if (b.is<Type::Unknown>() || a == b || is_bare_form_of(b, a)) return a;
    if (widen && is_number_pair(a, b)) return a;
    if ((a.is<Type::Array>() && is_generic(b, "Vec", 1)) ||
        (b.is<Type::Array>() && is_generic(a, "Vec", 1)))
        return join_vectors(a, b);
    if (a.kind() != b.kind()) return std::nullopt;
    switch (a.kind()) {
        case front::TypeKind::Tuple: {
            auto elements =
                join_lists(a.as<Type::Tuple>().elements, b.as<Type::Tuple>().elements, widen);
            if (!elements) return std::nullopt;
            return Type::tuple(std::move(*elements));
        }
        case front::TypeKind::Array: {
            auto element =
                join_types(*a.as<Type::Array>().element, *b.as<Type::Array>().element, false);
            if (!element) return std::nullopt;
            return Type::array(std::move(*element));
        }
        case front::TypeKind::Custom:
            return join_generic(a, b, widen);
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<Type> join_value_types(const Type& a, const Type& b) {
    return join_types(a, b, true);
}

}  // namespace vyr::sema
