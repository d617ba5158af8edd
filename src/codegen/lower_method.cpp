// Method calls. So far: calls into the standard modules through std.io(),
// std.env() and std.fs(), and calls of module functions (io.println(s),
// process.exit(1)).
#include "codegen/builtins.h"
#include "codegen/lower_arms.h"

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

}  // namespace

void emit_method_call(CSink& out, const Expr::MethodCall& call) {
    if (emit_std_module_call(out, call)) return;
    if (is_module_reference(*call.receiver)) {
        emit_module_call(out, *call.receiver, call.method, call.args);
    }
}

}  // namespace vyr::codegen
