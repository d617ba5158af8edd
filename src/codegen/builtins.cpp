// Builtin module functions, string literal escaping and call classes.
#include "codegen/builtins.h"

#include <array>
#include <string_view>

#include "codegen/binary_chain.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "sema/builtin_table.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;

struct RuntimeName {
    const char* module;
    const char* function;
    const char* runtime;
};

constexpr std::array<RuntimeName, 20> runtime_names = {{
    {"io", "print", "rt_print"},
    {"io", "println", "rt_println"},
    {"io", "eprintln", "rt_eprintln"},
    {"io", "print_int", "rt_print_int"},
    {"io", "print_float", "rt_print_float"},
    {"io", "read_stdin", "rt_read_stdin"},
    {"fs", "read_to_string", "read_to_string"},
    {"fs", "write_string", "write_string"},
    {"fs", "remove_file", "remove_file"},
    {"env", "var", "rt_env_var"},
    {"env", "args", "rt_env_args"},
    {"string", "eq", "rt_string_eq"},
    {"string", "len", "rt_string_len"},
    {"string", "from", "rt_string_from"},
    {"string", "concat", "rt_string_concat"},
    {"string", "substr", "rt_string_substr"},
    {"string", "contains", "rt_string_contains"},
    {"string", "parse_int", "rt_string_parse_int"},
    {"process", "exit", "rt_process_exit"},
    {"process", "run", "rt_process_run"},
}};

bool is_one_of(const std::string& name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

// The escape decoding of a source literal: "\n" to a line feed and so on.
std::string decode_escapes(const std::string& literal) {
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\') {
            text += literal[i];
            continue;
        }
        if (i + 1 == literal.size()) break;  // a trailing backslash is dropped
        const char next = literal[++i];
        switch (next) {
            case '"':
                text += '"';
                break;
            case '\'':
                text += '\'';
                break;
            case '0':
                text += '\0';
                break;
            case '\\':
                text += '\\';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            default:
                text += '\\';
                text += next;
        }
    }
    return text;
}

std::string c_escape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                // Before a digit, C would read that digit into the octal
                // escape; three digits end it.
                out += i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' ? "\\000"
                                                                                       : "\\0";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A method call without a value: by the recorded return type of the
// receiver type's method (or of Type.f for a static call), by the
// built-in methods' types, else by a few names that never give one.
// expect, insert and remove are not among those names: where they give a
// value (an Option's payload, a map's removed flag) it is kept.
bool is_void_method_call(GenerationContext& cx, const Expr::MethodCall& call) {
    std::string receiver = infer_c_type(cx, *call.receiver, "");
    receiver.resize(c_without_pointer(receiver).size());
    std::string key = method_c_name(receiver, call.method);
    if (const auto* ident = call.receiver->get_if<Expr::Ident>();
        ident && !local_c_type_contains(cx, ident->name)) {
        key = method_c_name(ident->name, call.method);
    }
    if (auto recorded = fn_c_return_type_get(cx, key)) return c_is_void(*recorded);
    if (auto builtin = builtin_method_c_type(cx, call, infer_c_type(cx, *call.receiver, ""))) {
        return c_is_void(*builtin);
    }
    return is_one_of(call.method, {"push", "clear", "advance", "add_var", "push_str", "pop_scope",
                                   "skip_to_semicolon"});
}

// A field of a struct whose declared type is a String (the record, where it
// has the field's type, has decided before this is asked).
bool field_yields_string(GenerationContext& cx, const Expr::Field& field) {
    std::string object = infer_c_type(cx, *field.object, "");
    object.resize(c_without_pointer(object).size());
    const FieldList* fields = struct_defs_find(cx, object);
    if (!fields) return false;
    for (const auto& [name, type] : *fields) {
        if (name == field.field && c_is_string(c_type_name(cx, type))) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> builtin_runtime_name(const std::string& module,
                                                const std::string& function) {
    for (const RuntimeName& row : runtime_names) {
        if (module == row.module && function == row.function) return row.runtime;
    }
    return std::nullopt;
}

std::string escape_string_literal(const std::string& literal) {
    return "rt_string_from(\"" + c_escape(decode_escapes(literal)) + "\")";
}

std::optional<std::string> callee_name(const Expr& callee) {
    if (const auto* ident = callee.get_if<Expr::Ident>()) return ident->name;
    if (const auto* path = callee.get_if<Expr::Path>()) {
        if (!path->segments.empty()) return path->segments.back();
    }
    return std::nullopt;
}

bool is_void_call(GenerationContext& cx, const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::Call: {
            auto name = callee_name(*expr.as<Expr::Call>().callee);
            if (!name) return false;
            if (is_one_of(*name, {"print", "println", "eprintln", "assert", "assert_eq"})) {
                return true;
            }
            auto recorded = fn_c_return_type_get(cx, *name);
            return recorded && c_is_void(*recorded);
        }
        case front::ExprKind::MethodCall:
            return is_void_method_call(cx, expr.as<Expr::MethodCall>());
        case front::ExprKind::If: {
            const auto& branch = expr.as<Expr::If>();
            return branch.else_ifs.empty() && !branch.else_body;
        }
        case front::ExprKind::Loop:  // unless its breaks give a value
            return !recorded_type(cx, expr);
        case front::ExprKind::While:
        case front::ExprKind::Break:
        case front::ExprKind::Continue:
            return true;
        default:
            return false;
    }
}

bool yields_string(GenerationContext& cx, const Expr& expr) {
    // The checker's type, where it recorded one, decides (an Int field
    // called `name` is an Int).
    if (std::optional<KindOfValue> recorded = recorded_value_kind(cx, expr)) {
        return recorded->is(ValueKind::String);
    }
    switch (expr.kind()) {
        case front::ExprKind::Binary:
            return binary_chain_value(cx, expr.as<Expr::Binary>()).yields_string;
        case front::ExprKind::Literal:
            if (expr.as<Expr::Literal>().value.is<front::Literal::String>()) return true;
            break;
        case front::ExprKind::Ident:
            return local_c_type_is_string(cx, expr.as<Expr::Ident>().name);
        case front::ExprKind::Call: {
            auto name = callee_name(*expr.as<Expr::Call>().callee);
            return name &&
                   is_one_of(*name, {"to_str", "to_string", "rt_string_from", "read_to_string"});
        }
        case front::ExprKind::MethodCall:
            return is_one_of(
                expr.as<Expr::MethodCall>().method,
                {"join", "trim", "to_str", "as_str", "to_upper", "to_lower", "to_string"});
        case front::ExprKind::Field:
            return field_yields_string(cx, expr.as<Expr::Field>());
        default:
            break;
    }
    return c_is_string(infer_c_type(cx, expr, ""));
}

bool is_module_reference(GenerationContext& cx, const Expr& expr) {
    const Expr* e = &expr;
    while (const auto* field = e->get_if<Expr::Field>()) e = field->object.get();
    if (const auto* path = e->get_if<Expr::Path>()) {
        if (path->segments.empty()) return false;
        return path->segments.front() == "std" ||
               imported_modules_contains(cx, path->segments.back());
    }
    if (const auto* ident = e->get_if<Expr::Ident>()) {
        if (local_c_type_contains(cx, ident->name)) return false;  // a local hides the module
        return is_one_of(ident->name, {"io", "fs", "std", "env", "string"}) ||
               imported_modules_contains(cx, ident->name);
    }
    return false;
}

bool is_runtime_call(GenerationContext& cx, const front::Expr& value) {
    const auto* call = value.get_if<front::Expr::Call>();
    const auto* callee = call ? call->callee->get_if<front::Expr::Ident>() : nullptr;
    if (!callee || !call->type_args.empty() || local_c_type_contains(cx, callee->name) ||
        extern_fn_contains(cx, callee->name) || fn_params_find(cx, callee->name) != nullptr) {
        return false;
    }
    const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::None, callee->name);
    return row && builtin_keeps_no_argument(*row);
}

std::optional<std::string_view> temporary_vector_cleanup(GenerationContext& cx,
                                                         const front::Expr& value) {
    using front::Expr;
    const front::Type* type = recorded_type(cx, value);
    const auto element = type ? sema::vector_element(*type) : std::nullopt;
    if (!element) return std::nullopt;
    const auto is_local = [&cx](const std::string& name) {
        return local_c_type_contains(cx, name);
    };
    // Blocks made here, or given by a call of one of the program's own
    // functions or methods, which gives its caller a block of its own (not
    // a generic one, which may give back the block of an argument); never a
    // local's.
    const bool made = is_runtime_vector(cx, value) || value.is<Expr::ArrayRepeat>() ||
                      value.is<Expr::Range>() || value.is<Expr::Slice>() ||
                      makes_new_vector(cx, value, is_local);
    if (!made) return std::nullopt;
    if (element->is<front::Type::String>() && makes_vector_of_new_strings(cx, value, is_local)) {
        return "rt_vec_release_strings";
    }
    // A literal of new vectors alone holds its inner vectors' blocks.
    if (sema::vector_element(*element) && makes_vector_of_new_strings(cx, value, is_local)) {
        return "rt_vec_release_vectors";
    }
    // Any other element stays with whatever else holds what it holds.
    return "rt_vec_release";
}

bool is_runtime_vector(GenerationContext& cx, const front::Expr& value) {
    if (const auto* method = value.get_if<front::Expr::MethodCall>()) {
        const front::Type* receiver = recorded_type(cx, *method->receiver);
        return receiver && receiver->is<front::Type::String>() &&
               (method->method == "split" || method->method == "lines" ||
                method->method == "chars" || method->method == "as_bytes");
    }
    const front::Type* type = recorded_type(cx, value);
    return type && sema::vector_element(*type).has_value() && is_runtime_call(cx, value);
}

}  // namespace vyr::codegen
