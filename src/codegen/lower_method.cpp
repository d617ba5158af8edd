// Method calls. So far: calls into the standard modules through std.io(),
// std.env() and std.fs(), and calls of module functions (io.println(s),
// process.exit(1)).
#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Expr;

// The S of a receiver std.S() (a call of S without arguments on std).
std::optional<std::string> std_module_of(const Expr& receiver) {
    const auto* call = receiver.get_if<Expr::MethodCall>();
    if (!call || !call->args.empty()) return std::nullopt;
    const auto* ident = call->receiver->get_if<Expr::Ident>();
    if (!ident || ident->name != "std") return std::nullopt;
    return call->method;
}

bool emit_std_module_call(CSink& out, const Expr::MethodCall& call) {
    auto module = std_module_of(*call.receiver);
    if (!module) return false;
    const std::string& m = call.method;
    if (*module == "env" || *module == "fs") {
        out << "rt_" << *module << "_" << m << "(";
        emit_joined(out, call.args);
        out << ")";
        return true;
    }
    if (*module != "io") return false;
    if (m == "print") {
        if (call.args.size() == 1) {
            emit_print_call(out, call.args.front());
        } else {
            emit_print_args(out, call.args);
        }
        return true;
    }
    if (m == "println" || m == "eprintln") {
        emit_println_call(out, m, call.args);
        return true;
    }
    return false;
}

// recv.m(args) where recv's type has an impl method m: Type_m(&recv, args).
bool emit_impl_method_call(CSink& out, const Expr::MethodCall& call) {
    std::string type = infer_c_type(*call.receiver, "");
    while (!type.empty() && type.back() == '*') type.pop_back();
    if (type.empty()) return false;
    const std::string key = method_c_name(type, call.method);
    auto params = fn_params_get(key);
    if (!params || params->empty() || !fn_c_return_type_get(key)) return false;
    emit_user_call(out, key, call.receiver.get(), call.args, params);
    return true;
}

}  // namespace

void emit_method_call(CSink& out, const Expr::MethodCall& call) {
    if (emit_std_module_call(out, call)) return;
    if (emit_variant_method_constructor(out, call)) return;
    if (emit_impl_method_call(out, call)) return;
    if (is_module_reference(*call.receiver)) {
        emit_module_call(out, *call.receiver, call.method, call.args);
    }
}

}  // namespace vyr::codegen
