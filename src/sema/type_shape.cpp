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

}  // namespace vyr::sema
