// Type arguments inferred from a call's arguments. The walk over a pair of
// types keeps its own work list: type depth is bounded by the checker's
// size limit, but the walk need not rely on it.
#include "sema/generic_args.h"

#include <algorithm>
#include <utility>

#include "sema/monomorphiser.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::Type;

namespace {

// Collects the type bound to each generic parameter: bound[i] belongs to generics[i], and Unknown
// means not fixed yet. One binder serves all arguments of a call, so later arguments see the
// earlier bindings. The generics are held by reference and must outlive it.
struct Binder {
    const std::vector<std::string>& generics;
    std::vector<Type> bound;

    // The index of the generic parameter a parameter type names, or npos.
    std::size_t parameter(const Type& type) const {
        const auto* custom = type.get_if<Type::Custom>();
        // A name with arguments of its own is no bare parameter, even when the name matches.
        if (!custom || !custom->args.empty()) return std::string::npos;
        auto it = std::find(generics.begin(), generics.end(), custom->name);
        return it == generics.end() ? std::string::npos
                                    : static_cast<std::size_t>(it - generics.begin());
    }

    void bind(std::size_t index, const Type& given) {
        // An Unknown argument says nothing about the parameter, so a binding made earlier is kept.
        if (given.is<Type::Unknown>()) return;
        // A bare None is an Option whose payload another argument may fix.
        const auto* custom = given.get_if<Type::Custom>();
        const Type arg =
            custom && custom->name == "None" ? generic_type("Option", {Type::Unknown{}}) : given;
        Type& slot = bound[index];
        // The first known type takes the slot, and later ones go through fill_unknown_args. In
        // `same(1, "x")` T is bound to Int first, and first_unfit_value then checks "x" against
        // that.
        slot = slot.is<Type::Unknown>() ? arg : fill_unknown_args(std::move(slot), arg);
    }

    void walk(const Type& param_type, const Type& arg_type) {
        std::vector<std::pair<Type, Type>> work{{param_type, arg_type}};
        while (!work.empty()) {
            // The pair is moved out before pop_back destroys it and before the pushes below can
            // reallocate the list.
            auto [param, arg] = std::move(work.back());
            work.pop_back();
            // This test comes before any reference is removed, so a bare T takes the whole
            // argument type, including its reference.
            if (const std::size_t index = parameter(param); index != std::string::npos) {
                bind(index, arg);
                continue;
            }
            for (auto& pair : matching_parts(param, arg)) work.push_back(std::move(pair));
        }
    }

    // The parts of `param` and of `arg` that stand in the same place.
    static std::vector<std::pair<Type, Type>> matching_parts(const Type& param, const Type& arg) {
        // An empty result means that the shapes differ or have no parts. The walk then binds
        // nothing from this pair and reports no mismatch.
        std::vector<std::pair<Type, Type>> out;
        const Type& p = without_refs(param);
        const Type& a = without_refs(arg);
        if (const auto* pargs = generic_args(p)) {
            if (const auto* aargs = generic_args(a);
                aargs && generic_base(p) == generic_base(a) && aargs->size() == pargs->size()) {
                // Arguments pair up by position: Map<K, V> over Map<String, Int> gives (K, String)
                // and (V, Int).
                for (std::size_t i = 0; i < pargs->size(); ++i)
                    out.push_back({(*pargs)[i], (*aargs)[i]});
            } else if (generic_base(p) == "Vec" && pargs->size() == 1) {
                if (std::optional<Type> element = vector_element(a))
                    out.push_back({(*pargs)[0], *element});
            } else if (generic_base(p) == "Option" && pargs->size() == 1 &&
                       a.is<Type::Optional>()) {
                // The two forms of an optional type meet here: Option<T> over an Optional of Int
                // gives (T, Int). The Optional branch below handles a parameter written the other
                // way.
                out.push_back({(*pargs)[0], *a.as<Type::Optional>().inner});
            }
            return out;
        }
        if (const auto* array = p.get_if<Type::Array>()) {
            if (std::optional<Type> element = vector_element(a))
                out.push_back({*array->element, *element});
        } else if (const auto* optional = p.get_if<Type::Optional>()) {
            if (std::optional<Type> payload = option_payload(a))
                out.push_back({*optional->inner, *payload});
        } else if (const auto* tuple = p.get_if<Type::Tuple>()) {
            const auto* other = a.get_if<Type::Tuple>();
            // Tuples of different sizes give no pairs at all, not those of a common prefix;
            // function types with different parameter counts are treated the same way.
            if (other && other->elements.size() == tuple->elements.size()) {
                for (std::size_t i = 0; i < tuple->elements.size(); ++i)
                    out.push_back({tuple->elements[i], other->elements[i]});
            }
        } else if (const auto* func = p.get_if<Type::Func>()) {
            const auto* other = a.get_if<Type::Func>();
            if (other && other->params.size() == func->params.size()) {
                for (std::size_t i = 0; i < func->params.size(); ++i)
                    out.push_back({func->params[i], other->params[i]});
                out.push_back({*func->ret, *other->ret});
            }
        }
        return out;
    }
};

}  // namespace

std::vector<Type> infer_type_args(const std::vector<std::string>& generics,
                                  const std::vector<Type>& params, const std::vector<Type>& args) {
    Binder binder{generics, std::vector<Type>(generics.size(), Type::Unknown{})};
    // Arguments are walked from left to right, which lets the earliest one bind a parameter. A
    // surplus on either side is ignored here.
    for (std::size_t i = 0; i < params.size() && i < args.size(); ++i)
        binder.walk(params[i], args[i]);
    return std::move(binder.bound);
}

std::optional<UnfitValue> first_unfit_value(const std::vector<std::string>& generics,
                                            const std::vector<Type>& params,
                                            const std::vector<const front::Expr*>& values,
                                            const std::vector<Type>& types,
                                            const std::vector<Type>& bound) {
    const std::size_t count = std::min({params.size(), values.size(), types.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (!is_open_type(params[i], generics)) continue;
        // With T bound to Int, a parameter Vec<T> is expected to be Vec<Int>. A parameter that
        // stayed unbound puts Unknown in the expected type.
        Type expected = substitute_type_params(params[i], generics, bound);
        // Both tests must pass: the first compares the types alone, the second also looks at the
        // value expression.
        if (!types_compatible(types[i], expected) ||
            !stores_by_declared_kind(*values[i], types[i], expected))
            return UnfitValue{i, std::move(expected)};
    }
    return std::nullopt;
}

namespace {

// Puts the types directly inside `t` on the work list.
void push_parts(const Type& t, std::vector<const Type*>& work) {
    // A kind not listed counts as having no parts. A new kind that contains types needs a case
    // here, or the searches below would miss whatever stands inside it. The pushed pointers refer
    // into `t`, which must outlive the list.
    switch (t.kind()) {
        case front::TypeKind::Custom:
            for (const Type& arg : t.as<Type::Custom>().args) work.push_back(&arg);
            break;
        case front::TypeKind::Ref:
            work.push_back(t.as<Type::Ref>().inner.get());
            break;
        case front::TypeKind::Ptr:
            work.push_back(t.as<Type::Ptr>().inner.get());
            break;
        case front::TypeKind::Array:
            work.push_back(t.as<Type::Array>().element.get());
            break;
        case front::TypeKind::Optional:
            work.push_back(t.as<Type::Optional>().inner.get());
            break;
        case front::TypeKind::Tuple:
            for (const Type& e : t.as<Type::Tuple>().elements) work.push_back(&e);
            break;
        case front::TypeKind::Func:
            for (const Type& p : t.as<Type::Func>().params) work.push_back(&p);
            work.push_back(t.as<Type::Func>().ret.get());
            break;
        default:
            break;
    }
}

// Whether `test` holds for the type or any type inside it. A type without
// parts (a number, a String, a name without arguments) takes no work list.
template <class Test>
bool any_part(const Type& type, Test test) {
    if (test(type)) return true;
    std::vector<const Type*> work;
    push_parts(type, work);
    while (!work.empty()) {
        const Type* t = work.back();
        work.pop_back();
        // Parts are visited last first, which does not affect the answer as long as the test
        // depends only on the type it is given.
        if (test(*t)) return true;
        push_parts(*t, work);
    }
    return false;
}

}  // namespace

bool is_open_type(const Type& type, const std::vector<std::string>& generics) {
    // This check stays outside the predicate because there it would also match an Unknown further
    // in: Unknown itself is open, but Result<Int, Unknown> is not.
    if (type.is<Type::Unknown>()) return true;
    return any_part(type, [&](const Type& t) {
        if (t.kind() == front::TypeKind::Generic) return true;
        // The name counts whether or not it has arguments, which is wider than the match in
        // Binder::parameter.
        const auto* custom = t.get_if<Type::Custom>();
        return custom &&
               std::find(generics.begin(), generics.end(), custom->name) != generics.end();
    });
}

bool holds_unknown(const Type& type) {
    return any_part(type, [](const Type& t) { return t.is<Type::Unknown>(); });
}

bool holds_open_function(const Type& type) {
    // The outer search finds function types and holds_unknown then looks inside each. A Vec of
    // functions taking Unknown gives true, while a tuple of Unknown and a fully known function
    // type gives false.
    return any_part(type, [](const Type& t) { return t.is<Type::Func>() && holds_unknown(t); });
}

}  // namespace vyr::sema
