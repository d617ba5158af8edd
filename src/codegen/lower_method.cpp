// Method calls, tried in a fixed order: a static call through a module path
// (geo.Point.new(1, 2)), an enum variant written as a method of its enum
// (Shape.Circle(r)), the standard modules std.env(), std.fs() and std.io(),
// a module's function, a method of a program type (Type_method(&recv, ...)),
// a static call on a type name, `new`, the built-in methods of vectors, maps,
// strings, numbers, options and results (lower_builtin_method.cpp), and the
// runtime's further methods by the receiver's C type. A method none of these
// knows stops the build: no C is written for a function that does not exist.
#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"
#include "codegen/vec_copy.h"

namespace vyr::codegen {
namespace {

using front::Expr;

// Method calls on method calls are lowered by recursion along the chain;
// past this length the build stops rather than exhaust the stack.
constexpr std::size_t max_method_chain = 2000;

// A type name's first letter: A to Z, or a letter beyond ASCII (the name
// must also be a known type, which only a type name is).
bool starts_upper(const std::string& name) {
    if (name.empty()) return false;
    return (name[0] >= 'A' && name[0] <= 'Z') || static_cast<unsigned char>(name[0]) >= 0x80;
}

void refuse_long_chain(const Expr::MethodCall& call) {
    std::size_t length = 0;
    for (const Expr* link = call.receiver.get(); link; ++length) {
        const auto* inner = link->get_if<Expr::MethodCall>();
        if (!inner) break;
        if (length >= max_method_chain) {
            refuse("a chain of more than " + std::to_string(max_method_chain) + " method calls");
        }
        link = inner->receiver.get();
    }
}

// geo.Point.new(1, 2): a function of a type of an imported module.
bool emit_module_path_call(GenerationContext& cx, CSink& out, const Expr::MethodCall& call) {
    const auto* field = call.receiver->get_if<Expr::Field>();
    if (!field) return false;
    const auto* module = field->object->get_if<Expr::Ident>();
    if (!module || module->name == "self" || !imported_modules_contains(cx, module->name))
        return false;
    const std::string& type = field->field;
    if (!starts_upper(type) || !is_known_type_name(cx, type)) return false;
    const std::string c_name = method_c_name(type, call.method);
    emit_user_call(cx, out, c_name, c_name, nullptr, call.args, fn_params_get(cx, c_name, call.method));
    return true;
}

// The S of a receiver std.S() (a call of S without arguments on std).
std::optional<std::string> std_module_of(const Expr& receiver) {
    const auto* call = receiver.get_if<Expr::MethodCall>();
    if (!call || !call->args.empty()) return std::nullopt;
    const auto* ident = call->receiver->get_if<Expr::Ident>();
    if (!ident || ident->name != "std") return std::nullopt;
    return call->method;
}

bool emit_std_module_call(GenerationContext& cx, CSink& out, const Expr::MethodCall& call) {
    auto module = std_module_of(*call.receiver);
    if (!module) return false;
    return emit_builtin_module_call(cx, out, *module, call.method, call.args);
}

// recv.m(args) where recv's type is a program struct or enum with a method
// m: Type_m(&recv, args), a pointer receiver (self, a &T parameter) passed
// as it is. A receiver that is no place is held in a temporary that lives
// as long as the call.
bool emit_user_method_call(GenerationContext& cx, CSink& out, const Expr::MethodCall& call) {
    if (const auto* ident = call.receiver->get_if<Expr::Ident>();
        ident && !local_c_type_contains(cx, ident->name) && is_known_type_name(cx, ident->name)) {
        return false;  // Type.f(...): a static call
    }
    const auto program_receiver = program_method_receiver(cx, *call.receiver);
    if (!program_receiver) return false;
    const std::string& type = program_receiver->type;
    const bool pointer = program_receiver->pointer;
    const std::string key = method_c_name(type, call.method);
    auto params = fn_params_get(cx, key);
    if (!params || !fn_c_return_type_get(cx, key)) return false;
    const Expr& receiver = *call.receiver;
    if (!pointer && !receiver.is<Expr::Ident>() && !receiver.is<Expr::Field>() &&
        !receiver.is<Expr::Index>()) {
        out << "({ " << type << " _stmp_ = ";
        emit_expr(cx, out, receiver);
        out << "; ";
        const Expr place{Expr::Ident{"_stmp_"}};
        auto shadowed = local_c_type_insert(cx, "_stmp_", type);
        emit_user_call(cx, out, key, key, &place, call.args, params);
        if (shadowed) {
            local_c_type_insert(cx, "_stmp_", *shadowed);
        } else {
            local_c_type_erase(cx, "_stmp_");
        }
        out << "; })";
        return true;
    }
    emit_user_call(cx, out, key, key, &receiver, call.args, params);
    return true;
}

// Type.f(args) and module::Type.f(args): a function of a type, by name.
bool emit_static_call(GenerationContext& cx, CSink& out, const Expr::MethodCall& call) {
    std::string type;
    if (const auto* ident = call.receiver->get_if<Expr::Ident>()) {
        if (local_c_type_contains(cx, ident->name)) return false;
        type = ident->name;
    } else if (const auto* path = call.receiver->get_if<Expr::Path>()) {
        if (path->segments.empty()) return false;
        type = path->segments.back();
    } else {
        return false;
    }
    if (!is_known_type_name(cx, type)) return false;
    const std::string c_name = method_c_name(type, call.method);
    if (!fn_params_find(cx, c_name) && !fn_c_return_type_get(cx, c_name)) {
        refuse("a call of `" + type + "." + call.method + "`, which the type does not define");
    }
    emit_user_call(cx, out, c_name, c_name, nullptr, call.args, fn_params_get(cx, c_name, call.method));
    return true;
}

// String.new(), String.from_char(c), String.from_utf8(bytes), Vec.new(),
// Vec.from_slice(v), Map.new() and the vector literal Vec.new(a, b).
bool emit_new(GenerationContext& cx, CSink& out, const Expr::MethodCall& call) {
    const auto* ident = call.receiver->get_if<Expr::Ident>();
    if (!ident || local_c_type_contains(cx, ident->name)) return false;
    const std::string from = ident->name + "." + call.method;
    if (from == "String.from_char" || from == "String.from_utf8") {
        if (call.args.size() != 1) refuse("`" + from + "` without exactly one argument");
        const std::string function =
            call.method == "from_char" ? "rt_string_from_char" : "rt_string_from_utf8";
        // Bytes made for the call are freed once it is done.
        if (const auto cleanup = temporary_vector_cleanup(cx, call.args[0])) {
            const std::string holder = "_rh_" + std::to_string(temp_counter_next(cx));
            out << "({ VyrVec " << holder << " __attribute__((cleanup(" << *cleanup
                << "))) = " << render_expr(cx, call.args[0]) << "; " << function << "(" << holder
                << "); })";
            return true;
        }
        out << function << "(";
        emit_expr(cx, out, call.args[0]);
        out << ")";
        return true;
    }
    if (from == "Vec.from_slice") {
        // A vector of its own: a slice is one already, a named vector is copied.
        if (call.args.size() != 1) refuse("`Vec.from_slice` without exactly one vector");
        emit_owned_value(cx, out, call.args[0]);
        return true;
    }
    if (call.method != "new") return false;
    if (ident->name == "String") {
        out << "rt_string_from(\"\")";
    } else if (ident->name == "Vec") {
        if (call.args.empty()) return out << vec_new_text(current_return_elem_type_get(cx)), true;
        emit_vec_literal_of(cx, out, call.args);
    } else if (ident->name == "Map") {
        if (!call.args.empty()) refuse("`Map.new` with arguments");
        out << "rt_map_new()";
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string vec_new_text(const std::optional<std::string>& elem) {
    std::string t = elem.value_or("int64_t");
    if (t.empty() || c_is_void(t)) t = "int64_t";
    return "rt_vec_new(sizeof(" + t + "))";
}

namespace {

// x.clone() of a struct or enum value whose type declares no `clone`: a copy
// with vector blocks of its own (see owned_value_text).
bool emit_value_clone(GenerationContext& cx, CSink& out, const Expr::MethodCall& call) {
    if (call.method != "clone" || !call.args.empty()) return false;
    const auto value = recorded_value_type(cx, *call.receiver);
    if (!value || !value->type) return false;
    const auto* custom = value->type->get_if<front::Type::Custom>();
    if (!custom || !custom->args.empty()) return false;
    if (!struct_defs_contains(cx, custom->name) && !enum_defs_contains(cx, custom->name))
        return false;
    if (fn_params_find(cx, method_c_name(custom->name, "clone"))) return false;
    const std::string text = render_expr(cx, *call.receiver);
    out << owned_value_text(cx, *call.receiver, value->pointer ? "(*(" + text + "))" : text);
    return true;
}

}  // namespace

void emit_method_call(GenerationContext& cx, CSink& out, const Expr::MethodCall& call) {
    refuse_long_chain(call);
    if (emit_module_path_call(cx, out, call)) return;
    if (emit_variant_method_constructor(cx, out, call)) return;
    if (emit_std_module_call(cx, out, call)) return;
    if (is_module_reference(cx, *call.receiver)) {
        return emit_module_call(cx, out, *call.receiver, call.method, call.args);
    }
    if (emit_user_method_call(cx, out, call)) return;
    if (emit_value_clone(cx, out, call)) return;
    if (emit_new(cx, out, call)) return;
    if (emit_static_call(cx, out, call)) return;
    if (emit_builtin_method(cx, out, call)) return;
    const std::string t = infer_c_type(cx, *call.receiver, "");
    refuse("the method `" + call.method + "` on a value of C type " +
           (t.empty() ? std::string("unknown") : t));
}

}  // namespace vyr::codegen
