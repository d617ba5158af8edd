// Builtin module functions, string literal escaping and call classes.
#include "codegen/builtins.h"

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

// Whether every builtin method of that name, on whatever receiver, gives
// nothing (push, clear); false when no builtin method has the name.
bool every_builtin_method_gives_nothing(const std::string& method) {
    using sema::BuiltinReceiver;
    bool found = false;
    for (const BuiltinReceiver receiver :
         {BuiltinReceiver::Int, BuiltinReceiver::Float, BuiltinReceiver::Bool, BuiltinReceiver::Char,
          BuiltinReceiver::String, BuiltinReceiver::Vec, BuiltinReceiver::Map,
          BuiltinReceiver::Option, BuiltinReceiver::Result}) {
        const sema::Builtin* row = sema::find_builtin(receiver, method);
        if (row && !row->ret.is<front::Type::Void>()) return false;
        found = found || row != nullptr;
    }
    return found;
}

// A method call without a value: by the recorded return type of the
// receiver type's method (or of Type.f for a static call), by the
// built-in methods' types; where the receiver's kind is not known, by every
// builtin method of the name giving none. expect, insert and remove give a
// value on some receiver (an Option's payload, a map's removed flag), which
// is kept.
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
    return every_builtin_method_gives_nothing(call.method);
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

bool names_program_function(GenerationContext& cx, const std::string& name) {
    return fn_params_find(cx, name) != nullptr || extern_fn_contains(cx, name) ||
           local_c_type_contains(cx, name);
}

std::optional<std::string> type_function_key(GenerationContext& cx, const Expr& callee) {
    const auto* path = callee.get_if<Expr::Path>();
    if (!path || path->segments.size() < 2) return std::nullopt;
    std::string key = path->segments.front();
    for (std::size_t i = 1; i < path->segments.size(); ++i) key += "_" + path->segments[i];
    if (!fn_params_find(cx, key)) return std::nullopt;
    return key;
}

bool is_print_call(GenerationContext& cx, const std::string& name) {
    return is_one_of(name, {"print", "println", "eprint", "eprintln"}) &&
           !names_program_function(cx, name);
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
            const Expr& callee = *expr.as<Expr::Call>().callee;
            if (const auto key = type_function_key(cx, callee)) {
                const auto recorded = fn_c_return_type_get(cx, *key);
                return recorded && c_is_void(*recorded);
            }
            auto name = callee_name(callee);
            if (!name) return false;
            if (is_print_call(cx, *name)) return true;
            if (const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::None, *name);
                (row || *name == "assert") && !names_program_function(cx, *name))
                return !row || row->ret.is<front::Type::Void>();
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
            // A builtin function by its row; the program's own by its C type.
            auto name = callee_name(*expr.as<Expr::Call>().callee);
            const sema::Builtin* row = name && !names_program_function(cx, *name)
                                           ? sema::find_builtin(sema::BuiltinReceiver::None, *name)
                                           : nullptr;
            if (row) return row->ret.is<front::Type::String>();
            break;
        }
        case front::ExprKind::MethodCall: {
            // A builtin method by the row of its receiver's kind; a method of
            // the program by its C type.
            const sema::Builtin* row = builtin_method_row(cx, expr.as<Expr::MethodCall>());
            if (row) return row->ret.is<front::Type::String>();
            break;
        }
        case front::ExprKind::Field:
            return field_yields_string(cx, expr.as<Expr::Field>());
        default:
            break;
    }
    return value_kind(cx, expr).by_value(ValueKind::String);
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
        if (imported_modules_contains(cx, ident->name)) return true;
        // A struct or enum of the program takes a builtin module's name over.
        return sema::builtin_module(ident->name) && !struct_defs_contains(cx, ident->name) &&
               !enum_defs_contains(cx, ident->name);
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
