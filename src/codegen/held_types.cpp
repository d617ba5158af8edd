// Element, value and payload types of containers, and the payload
// convention of options and results.
#include "codegen/held_types.h"

#include <vector>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"
#include "sema/builtin_table.h"
#include "sema/generic_args.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Type;

std::string strip_pointer(std::string t) {
    t.resize(c_without_pointer(t).size());
    return t;
}

// The declared type of field `field` of the struct a value of C type `t` is.
std::optional<Type> field_type(GenerationContext& cx, const std::string& t,
                               const std::string& field) {
    auto fields = struct_defs_fields(cx, strip_pointer(t));
    if (!fields) return std::nullopt;
    for (const auto& [name, type] : *fields) {
        if (name == field) return type;
    }
    return std::nullopt;
}

std::optional<std::string> held_by_function(GenerationContext& cx, const std::string& name) {
    if (auto ret = fn_return_type_get(cx, name)) {
        if (auto held = held_c_type_of_type(cx, *ret)) return held;
    }
    return fn_elem_type_get(cx, name);
}

std::optional<std::string> held_of_call(GenerationContext& cx, const Expr::Call& call) {
    if (const auto* ident = call.callee->get_if<Expr::Ident>()) {
        // Some(x) and Ok(x) hold x.
        if ((ident->name == "Some" || ident->name == "Ok") && call.args.size() == 1 &&
            !fn_params_find(cx, ident->name)) {
            std::string t = infer_c_type(cx, call.args.front(), "");
            if (!t.empty() && !c_is_void(t)) return t;
        }
        return held_by_function(cx, ident->name);
    }
    if (const auto* path = call.callee->get_if<Expr::Path>(); path && !path->segments.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < path->segments.size(); ++i) {
            joined += (i ? "_" : "") + path->segments[i];
        }
        if (auto held = held_by_function(cx, joined)) return held;
        return held_by_function(cx, path->segments.back());
    }
    return std::nullopt;
}

// Whether a vector's or map's builtin method gives what holds the
// receiver's own elements: the receiver itself or a vector of its elements
// (Self), or one element, alone or in an Option (T, V).
bool gives_receivers_elements(const sema::Builtin& row) {
    if (row.receiver != sema::BuiltinReceiver::Vec && row.receiver != sema::BuiltinReceiver::Map)
        return false;
    if (row.gives == sema::BuiltinGives::Nothing || row.gives == sema::BuiltinGives::Argument)
        return false;
    const std::optional<Type> payload = sema::option_payload(row.ret);
    return (payload ? *payload : row.ret).is<Type::Generic>();
}

std::optional<std::string> held_of_method(GenerationContext& cx, const Expr::MethodCall& call) {
    const std::string& m = call.method;
    const std::string receiver = strip_pointer(infer_c_type(cx, *call.receiver, ""));
    if (!receiver.empty() &&
        (struct_defs_contains(cx, receiver) || enum_defs_contains(cx, receiver))) {
        return held_by_function(cx, method_c_name(receiver, m));
    }
    if (const auto* ident = call.receiver->get_if<Expr::Ident>()) {
        // A static call Type.f(...) or module.f(...).
        if (!local_c_type_contains(cx, ident->name)) {
            if (auto held = held_by_function(cx, method_c_name(ident->name, m))) return held;
        }
    }
    const KindOfValue receiver_kind = value_kind(cx, *call.receiver, receiver);
    if (m == "split" && receiver_kind.is(ValueKind::String))
        return std::string(c_text_of_kind(ValueKind::String));
    // A vector mapped holds what the function gives.
    if (m == "map" && call.args.size() == 1 && receiver_kind.is(ValueKind::Vector))
        return function_result_c_type(cx, call.args.front());
    // Methods whose result holds what their receiver holds.
    const auto kind = builtin_receiver_of_kind(receiver_kind);
    const sema::Builtin* row = kind ? sema::find_builtin(*kind, m) : nullptr;
    if (row && gives_receivers_elements(*row)) return held_c_type(cx, *call.receiver);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> held_c_type_of_type(GenerationContext& cx, const Type& type) {
    if (const auto* ref = type.get_if<Type::Ref>()) return held_c_type_of_type(cx, *ref->inner);
    if (const auto* ptr = type.get_if<Type::Ptr>()) return held_c_type_of_type(cx, *ptr->inner);
    if (const auto* array = type.get_if<Type::Array>()) {
        const Type& element = *array->element;
        if (element.is<Type::Func>()) {
            if (sema::holds_unknown(element)) return std::nullopt;
            return c_declarator(cx, element, "");
        }
        return std::string(c_type_name(cx, element));
    }
    // A container whose type keeps its arguments: the held argument's own
    // C type.
    if (const auto* args = sema::generic_args(type)) {
        const std::string_view base = sema::generic_base(type);
        const bool one = base == "Vec" || base == "Option" || base == "Result";
        const Type* held = one ? &args->front() : base == "Map" && args->size() == 2 ? &(*args)[1]
                                                                                  : nullptr;
        if (!held) return std::nullopt;
        // Function pointers held by a vector, an option, a result or a map
        // take their C type from the type's parts (payloads and map slots
        // keep them by address).
        if (held->is<Type::Func>() && !sema::holds_unknown(*held))
            return c_declarator(cx, *held, "");
        // A Void argument (the Ok of Result<Void, String>) holds nothing:
        // its slot is an untyped pointer.
        if (held->is<Type::Void>()) return std::string("void*");
        // An argument nothing fixed, or a function type with such a part,
        // names no C type: the value's own type is then the better guess.
        if (held->is<Type::Func>() || held->is<Type::Unknown>()) return std::nullopt;
        return std::string(c_type_name(cx, *held));
    }
    return std::nullopt;
}

std::optional<std::string> vec_elem_c_type_of(GenerationContext& cx, const Type& type) {
    if (sema::generic_base(type) != "Vec") return std::nullopt;
    if (sema::generic_args(type)) {
        if (auto held = held_c_type_of_type(cx, type)) return held;
    }
    const std::string& name = type.as<Type::Custom>().name;
    if (name.rfind("Vec<", 0) != 0) return std::nullopt;
    return vec_element_c_type(cx, name);
}

std::optional<std::string> held_c_type(GenerationContext& cx, const Expr& expr) {
    // The checker's type of the expression says what it holds, when it
    // spells it.
    if (const front::Type* recorded = recorded_type(cx, expr)) {
        if (auto held = held_c_type_of_type(cx, *recorded)) return held;
    }
    switch (expr.kind()) {
        case front::ExprKind::Ident:
            return var_elem_type_get(cx, expr.as<Expr::Ident>().name);
        case front::ExprKind::Field: {
            const auto& field = expr.as<Expr::Field>();
            std::string object = recorded_struct_c_name(cx, *field.object);
            if (object.empty()) object = infer_c_type(cx, *field.object, "");
            if (const auto* ident = field.object->get_if<Expr::Ident>();
                ident && ident->name == "self" && !is_known_type_name(cx, object)) {
                object = current_self_type_get(cx).value_or(object);
            }
            if (auto type = field_type(cx, object, field.field))
                return held_c_type_of_type(cx, *type);
            return std::nullopt;
        }
        case front::ExprKind::Unary:
            return held_c_type(cx, *expr.as<Expr::Unary>().operand);
        case front::ExprKind::Call:
            return held_of_call(cx, expr.as<Expr::Call>());
        case front::ExprKind::MethodCall:
            return held_of_method(cx, expr.as<Expr::MethodCall>());
        default:
            return std::nullopt;
    }
}

std::optional<sema::BuiltinReceiver> builtin_receiver_of_kind(const KindOfValue& kind) {
    using sema::BuiltinReceiver;
    switch (kind.kind) {
        case ValueKind::Vector:
            return BuiltinReceiver::Vec;
        case ValueKind::Map:
            return BuiltinReceiver::Map;
        case ValueKind::String:
            return BuiltinReceiver::String;
        case ValueKind::Int:
            return BuiltinReceiver::Int;
        case ValueKind::Float:
            return BuiltinReceiver::Float;
        case ValueKind::Bool:
            return BuiltinReceiver::Bool;
        case ValueKind::Char:
            return BuiltinReceiver::Char;
        case ValueKind::Option:
            return BuiltinReceiver::Option;
        case ValueKind::Result:
            return BuiltinReceiver::Result;
        default:
            return std::nullopt;
    }
}

const sema::Builtin* builtin_method_row(GenerationContext& cx, const Expr::MethodCall& call) {
    const auto kind = builtin_receiver_of_kind(value_kind(cx, *call.receiver));
    return kind ? sema::find_builtin(*kind, call.method) : nullptr;
}

std::optional<std::string> builtin_method_c_type(GenerationContext& cx,
                                                 const Expr::MethodCall& call,
                                                 const std::string& receiver) {
    const KindOfValue receiver_kind = value_kind(cx, *call.receiver, receiver);
    const auto kind = builtin_receiver_of_kind(receiver_kind);
    if (!kind) return std::nullopt;
    const sema::Builtin* row = sema::find_builtin(*kind, call.method);
    if (!row) return std::nullopt;
    // An Int's method taking any number (min, max) gives a Float with a
    // Float, as the lowering computes it.
    if (*kind == sema::BuiltinReceiver::Int && row->params.size() == 1 &&
        row->params.front().is<Type::Unknown>() && call.args.size() == 1 &&
        value_kind(cx, call.args.front()).is(ValueKind::Float))
        return std::string(c_text_of_kind(ValueKind::Float));
    if (const auto* placeholder = row->ret.get_if<Type::Generic>()) {
        // T and V: what the receiver holds; Self: the receiver.
        if (placeholder->name == "Self") return std::string(c_text_of_kind(receiver_kind.kind));
        auto held = held_c_type(cx, *call.receiver);
        if (!held && *kind == sema::BuiltinReceiver::Vec)
            return std::string(c_text_of_kind(ValueKind::Int));
        return held;
    }
    return std::string(c_type_name(cx, sema::instantiate_builtin_type(row->ret, {})));
}

}  // namespace vyr::codegen
