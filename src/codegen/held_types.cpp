// Element, value and payload types of containers, and the payload
// convention of options and results.
#include "codegen/held_types.h"

#include <vector>

#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/payload.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Type;

// The type arguments of "Name<A, B>"; nothing when the text is not Name<...>.
std::vector<std::string> type_arguments(const std::string& text, const std::string& name) {
    if (text.rfind(name + "<", 0) != 0) return {};
    return generic_arguments(text);
}

std::string c_type_of_text(const std::string& text) {
    return std::string(c_type_name(Type::custom(text)));
}

// The same, but nothing for the "?" a type argument's text is when the
// annotation wrote a type (a function type, say) the text does not spell:
// the value's own type is then the better guess.
std::optional<std::string> known_c_type_of_text(const std::string& text) {
    if (text == "?") return std::nullopt;
    return c_type_of_text(text);
}

std::string strip_pointer(std::string t) {
    while (!t.empty() && t.back() == '*') t.pop_back();
    return t;
}

// The declared type of field `field` of the struct a value of C type `t` is.
std::optional<Type> field_type(const std::string& t, const std::string& field) {
    auto fields = struct_defs_fields(strip_pointer(t));
    if (!fields) return std::nullopt;
    for (const auto& [name, type] : *fields) {
        if (name == field) return type;
    }
    return std::nullopt;
}

std::optional<std::string> held_by_function(const std::string& name) {
    if (auto ret = fn_return_type_get(name)) {
        if (auto held = held_c_type_of_type(*ret)) return held;
    }
    return fn_elem_type_get(name);
}

std::optional<std::string> held_of_call(const Expr::Call& call) {
    if (const auto* ident = call.callee->get_if<Expr::Ident>()) {
        // Some(x) and Ok(x) hold x.
        if ((ident->name == "Some" || ident->name == "Ok") && call.args.size() == 1 &&
            !fn_params_get(ident->name)) {
            std::string t = infer_c_type(call.args.front(), "");
            if (!t.empty() && t != "void") return t;
        }
        return held_by_function(ident->name);
    }
    if (const auto* path = call.callee->get_if<Expr::Path>(); path && !path->segments.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < path->segments.size(); ++i) {
            joined += (i ? "_" : "") + path->segments[i];
        }
        if (auto held = held_by_function(joined)) return held;
        return held_by_function(path->segments.back());
    }
    return std::nullopt;
}

std::optional<std::string> held_of_method(const Expr::MethodCall& call) {
    const std::string& m = call.method;
    const std::string receiver = strip_pointer(infer_c_type(*call.receiver, ""));
    if (!receiver.empty() && (struct_defs_contains(receiver) || enum_defs_contains(receiver))) {
        return held_by_function(receiver + "_" + m);
    }
    if (const auto* ident = call.receiver->get_if<Expr::Ident>()) {
        // A static call Type.f(...) or module.f(...).
        if (!local_c_type_contains(ident->name)) {
            if (auto held = held_by_function(ident->name + "_" + m)) return held;
        }
    }
    if (m == "split" && receiver == "rt_string_t") return "rt_string_t";
    // Methods whose result holds what their receiver holds.
    for (const char* same :
         {"first", "last", "last_mut", "pop", "get", "clone", "filter", "reverse", "as_ref"}) {
        if (m == same) return held_c_type(*call.receiver);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> held_c_type_of_type(const Type& type) {
    if (const auto* ref = type.get_if<Type::Ref>()) return held_c_type_of_type(*ref->inner);
    if (const auto* ptr = type.get_if<Type::Ptr>()) return held_c_type_of_type(*ptr->inner);
    if (const auto* array = type.get_if<Type::Array>()) {
        return std::string(c_type_name(*array->element));
    }
    std::string text;
    if (const auto* custom = type.get_if<Type::Custom>()) text = custom->name;
    if (const auto* generic = type.get_if<Type::Generic>()) text = generic->name;
    if (text.empty()) return std::nullopt;
    for (const char* one : {"Vec", "Option", "Result"}) {
        auto args = type_arguments(text, one);
        if (!args.empty() && !args.front().empty()) return known_c_type_of_text(args.front());
    }
    auto args = type_arguments(text, "Map");
    if (args.size() == 2) return known_c_type_of_text(args[1]);
    return std::nullopt;
}

std::optional<std::string> held_c_type(const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::Ident:
            return var_elem_type_get(expr.as<Expr::Ident>().name);
        case front::ExprKind::Field: {
            const auto& field = expr.as<Expr::Field>();
            std::string object = infer_c_type(*field.object, "");
            if (const auto* ident = field.object->get_if<Expr::Ident>();
                ident && ident->name == "self") {
                object = current_self_type_get().value_or(object);
            }
            if (auto type = field_type(object, field.field)) return held_c_type_of_type(*type);
            return std::nullopt;
        }
        case front::ExprKind::Unary:
            return held_c_type(*expr.as<Expr::Unary>().operand);
        case front::ExprKind::Call:
            return held_of_call(expr.as<Expr::Call>());
        case front::ExprKind::MethodCall:
            return held_of_method(expr.as<Expr::MethodCall>());
        default:
            return std::nullopt;
    }
}

namespace {

std::optional<std::string> vec_method_type(const Expr::MethodCall& call) {
    const std::string& m = call.method;
    if (m == "len") return "int64_t";
    if (m == "is_empty") return "int";
    if (m == "push" || m == "clear") return "void";
    if (m == "pop" || m == "first" || m == "last" || m == "last_mut") return "VyrOption";
    if (m == "get") return held_c_type(*call.receiver).value_or("int64_t");
    if (m == "clone" || m == "filter" || m == "reverse") return "VyrVec";
    return std::nullopt;
}

std::optional<std::string> map_method_type(const std::string& m) {
    if (m == "len") return "int64_t";
    if (m == "is_empty" || m == "contains" || m == "contains_key" || m == "remove") return "int";
    if (m == "get") return "VyrOption";
    if (m == "insert") return "void";
    return std::nullopt;
}

std::optional<std::string> string_method_type(const std::string& m) {
    if (m == "len" || m == "parse_int") return "int64_t";
    for (const char* yes_no : {"is_empty", "contains", "starts_with", "ends_with"}) {
        if (m == yes_no) return "int";
    }
    if (m == "parse_float") return "double";
    if (m == "split") return "VyrVec";
    if (m == "as_ptr") return "char*";
    for (const char* text :
         {"to_string", "to_str", "as_str", "as_ref", "to_owned", "clone", "trim", "to_upper",
          "to_uppercase", "to_lower", "to_lowercase", "reverse", "replace"}) {
        if (m == text) return "rt_string_t";
    }
    return std::nullopt;
}

std::optional<std::string> number_method_type(const Expr::MethodCall& call, const std::string& t) {
    const std::string& m = call.method;
    if (m == "to_string" || m == "to_str") return "rt_string_t";
    if (m == "clone") return t;
    if (t == "int" || t == "char") return std::nullopt;
    if (m == "abs") return t;
    if (m == "min" || m == "max") {
        if (t == "double" || call.args.empty()) return t;
        return infer_c_type(call.args.front(), "int64_t") == "double" ? "double" : "int64_t";
    }
    for (const char* math : {"sqrt", "sin", "cos", "tan", "asin", "acos", "atan", "exp", "ln",
                             "log", "log2", "log10", "floor", "ceil", "round", "pow"}) {
        if (m == math) return "double";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> builtin_method_c_type(const Expr::MethodCall& call,
                                                 const std::string& receiver) {
    const std::string base = strip_pointer(receiver);
    const std::string& m = call.method;
    if (base == "VyrVec") return vec_method_type(call);
    if (base == "VyrMap") return map_method_type(m);
    if (base == "rt_string_t") return string_method_type(m);
    if (receiver == "int64_t" || receiver == "double" || receiver == "int" || receiver == "char") {
        return number_method_type(call, receiver);
    }
    // Looked through one reference, as the method lowering does.
    if (receiver == "VyrOption" || receiver == "VyrResult" || receiver == "VyrOption*" ||
        receiver == "VyrResult*") {
        for (const char* test : {"is_some", "is_none", "is_ok", "is_err"}) {
            if (m == test) return "int";
        }
        if (m == "unwrap" || m == "expect" || m == "unwrap_or") return held_c_type(*call.receiver);
    }
    return std::nullopt;
}

}  // namespace vyr::codegen
