// Functions, async functions, impl methods, structs, enums, extern blocks and
// the comment lines of modules and imports.
#include "codegen/emit_item.h"

#include <array>

#include "codegen/c_types.h"
#include "codegen/lower.h"
#include "codegen/registration.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Item;
using front::Type;

constexpr std::array<std::string_view, 32> c_keywords = {
    "auto",   "break",  "case",     "char",   "const",    "continue", "default",  "do",
    "double", "else",   "enum",     "extern", "float",    "for",      "if",       "inline",
    "int",    "long",   "register", "return", "short",    "signed",   "sizeof",   "static",
    "struct", "switch", "typedef",  "union",  "unsigned", "void",     "volatile", "while"};

void emit_body(CSink& out, const front::Expr& body) {
    if (const auto* block = body.get_if<front::Expr::Block>()) {
        for (const front::Stmt& stmt : block->stmts) emit_stmt(out, stmt);
    }
}

// The C type a parameter is recorded with while its function's body is
// lowered: function types as R (*)(A, B), others by c_type_name.
std::string recorded_param_type(const Type& type) {
    const auto* func = type.get_if<Type::Func>();
    if (!func) return std::string(c_type_name(type));
    std::string params;
    for (std::size_t i = 0; i < func->params.size(); ++i) {
        params += (i ? ", " : "") + c_type_of_type_expr(func->params[i]);
    }
    return c_type_of_type_expr(*func->ret) + " (*)(" + params + ")";
}

// The element type of a Vec parameter, directly or behind a reference.
std::optional<std::string> param_vec_elem_type(const Type& type) {
    const Type* target = &type;
    if (const auto* ref = type.get_if<Type::Ref>()) target = ref->inner.get();
    if (const auto* ptr = type.get_if<Type::Ptr>()) target = ptr->inner.get();
    return returned_vec_elem_type(*target);
}

std::optional<std::string> self_type_candidate(const Type& type, const std::string& c_type) {
    std::string candidate;
    if (const auto* custom = type.get_if<Type::Custom>()) {
        candidate = custom->name;
    } else if (const auto* ref = type.get_if<Type::Ref>(); ref && ref->inner->is<Type::Custom>()) {
        candidate = ref->inner->as<Type::Custom>().name;
    } else {
        candidate = c_type;
        while (!candidate.empty() && candidate.back() == '*') candidate.pop_back();
    }
    if (candidate.empty() || candidate == "void" || candidate == "int64_t") return std::nullopt;
    return candidate;
}

void set_return_context(const Type& return_type) {
    current_return_c_type_set(return_type.is<Type::Void>()
                                  ? std::nullopt
                                  : std::optional<std::string>(c_type_name(return_type)));
    current_return_elem_type_set(returned_vec_elem_type(return_type));
}

void clear_function_context() {
    current_return_c_type_set(std::nullopt);
    current_return_elem_type_set(std::nullopt);
    current_self_type_set(std::nullopt);
}

void emit_function(CSink& out, const Item::Function& function) {
    out << c_type_name(function.return_type) << " " << function_c_name(function.name) << "(";
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (i) out << ", ";
        out << c_declarator(function.params[i].ty, function.params[i].name);
    }
    out << ") {\n";
    set_return_context(function.return_type);
    reset_function_locals();
    for (const front::Param& param : function.params) {
        const std::string c_type = recorded_param_type(param.ty);
        local_c_type_insert(param.name, c_type);
        if (auto elem = param_vec_elem_type(param.ty)) var_elem_type_insert(param.name, *elem);
        if (const auto* array = param.ty.get_if<Type::Array>()) {
            var_elem_type_insert(param.name, std::string(c_type_name(*array->element)));
        }
        if (param.name == "self") {
            if (auto self_type = self_type_candidate(param.ty, c_type)) {
                current_self_type_set(*self_type);
            }
        }
    }
    emit_body(out, function.body);
    clear_function_context();
    out << "}\n\n";
}

// An async function: an environment record, an iteration function holding
// the body, and a wrapper that fills the record and starts the iteration.
void emit_async_function(CSink& out, const Item::Function& function) {
    const std::string name = function_c_name(function.name);
    const std::string env = name + "Env";
    out << "typedef struct {\n    int state;\n";
    for (const front::Param& param : function.params) {
        out << "    " << c_type_name(param.ty) << " " << param.name << ";\n";
    }
    out << "} " << env << ";\n\n";
    out << "VyrFuture " << name << "_iter(" << env << "* env) {\n";
    out << "    switch (env->state) {\n    case 0:\n";
    emit_body(out, function.body);
    out << "    }\n    return vyr_future_new(NULL, NULL);\n}\n\n";
    out << "VyrFuture " << name << "(";
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (i) out << ", ";
        out << c_type_name(function.params[i].ty) << " " << function.params[i].name;
    }
    out << ") {\n    " << env << "* env = calloc(1, sizeof(" << env << "));\n";
    for (const front::Param& param : function.params) {
        out << "    env->" << param.name << " = " << param.name << ";\n";
    }
    out << "    env->state = 0;\n    return " << name << "_iter(env);\n}\n\n";
}

void emit_method(CSink& out, const std::string& type_name, const Item::Function& method) {
    out << c_type_name(method.return_type) << " " << type_name << "_" << method.name << "(";
    for (std::size_t i = 0; i < method.params.size(); ++i) {
        if (i) out << ", ";
        out << c_type_name(method.params[i].ty) << " " << method.params[i].name;
    }
    out << ") {\n";
    set_return_context(method.return_type);
    current_self_type_set(type_name);
    reset_function_locals();
    for (const front::Param& param : method.params) {
        local_c_type_insert(param.name, std::string(c_type_name(param.ty)));
        if (auto elem = param_vec_elem_type(param.ty)) var_elem_type_insert(param.name, *elem);
    }
    emit_body(out, method.body);
    clear_function_context();
    out << "}\n\n";
}

void emit_struct(CSink& out, const Item::Struct& structure) {
    auto is_generic = [&](const Type& type) {
        const auto* custom = type.get_if<Type::Custom>();
        if (!custom) return false;
        for (const std::string& generic : structure.generics) {
            if (custom->name == generic) return true;
        }
        return false;
    };
    out << "typedef struct {\n";
    for (const front::Param& field : structure.fields) {
        out << "    "
            << (is_generic(field.ty) ? std::string_view("int64_t") : c_type_name(field.ty)) << " "
            << field.name << ";\n";
    }
    out << "} " << structure.name << ";\n\n";
}

bool is_custom_named(const Type& type, const std::string& name) {
    const auto* custom = type.get_if<Type::Custom>();
    return custom && custom->name == name;
}

bool is_recursive_enum(const Item::Enum& enumeration) {
    for (const auto& [variant, payloads] : enumeration.variants) {
        for (const Type& payload : payloads) {
            if (is_custom_named(payload, enumeration.name)) return true;
            const auto* ref = payload.get_if<Type::Ref>();
            if (ref && is_custom_named(*ref->inner, enumeration.name)) return true;
        }
    }
    return false;
}

// A tagged union: tag constants, then the tag and one payload struct per
// variant that carries data. A recursive enum refers to itself by pointer.
void emit_enum(CSink& out, const Item::Enum& enumeration) {
    const std::string& name = enumeration.name;
    const bool recursive = is_recursive_enum(enumeration);
    for (std::size_t i = 0; i < enumeration.variants.size(); ++i) {
        out << "#define TAG_" << name << "_" << enumeration.variants[i].first << " "
            << std::to_string(i) << "\n";
    }
    if (recursive) {
        out << "typedef struct " << name << " " << name << ";\nstruct " << name << " {\n";
    } else {
        out << "typedef struct {\n";
    }
    out << "    int tag;\n    union {\n";
    for (const auto& [variant, payloads] : enumeration.variants) {
        if (payloads.empty()) continue;
        out << "        struct { ";
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            if (is_custom_named(payloads[i], name)) {
                out << name << "* f" << std::to_string(i) << "; ";
            } else {
                out << c_type_name(payloads[i]) << " f" << std::to_string(i) << "; ";
            }
        }
        out << "} " << variant << ";\n";
    }
    out << "    } data;\n";
    out << (recursive ? std::string("};\n") : "} " + name + ";\n") << "\n";
}

void emit_extern(CSink& out, const Item::Extern& block) {
    for (const front::ExternFn& function : block.functions) {
        out << c_type_name(function.return_type) << " " << function.name << "(";
        for (std::size_t i = 0; i < function.param_types.size(); ++i) {
            if (i) out << ", ";
            out << c_type_name(function.param_types[i]) << " p" << std::to_string(i);
        }
        out << "); // extern\n";
    }
}

void emit_import(CSink& out, const Item::Import& import) {
    out << "// import ";
    for (std::size_t i = 0; i < import.path.size(); ++i) {
        out << (i ? "::" : "") << import.path[i];
    }
    out << "\n";
}

}  // namespace

bool is_c_keyword(const std::string& name) {
    for (std::string_view keyword : c_keywords) {
        if (name == keyword) return true;
    }
    return false;
}

std::string function_c_name(const std::string& name) {
    if (name == "main") return "vyr_main";
    if (is_c_keyword(name)) return "vyr_" + name;
    return name;
}

void emit_item(CSink& out, const Item& item) {
    switch (item.kind()) {
        case front::ItemKind::Function: {
            const auto& function = item.as<Item::Function>();
            if (function.is_async) {
                emit_async_function(out, function);
            } else {
                emit_function(out, function);
            }
            break;
        }
        case front::ItemKind::Impl: {
            const auto& impl = item.as<Item::Impl>();
            for (const Item& member : impl.methods) {
                if (const auto* method = member.get_if<Item::Function>()) {
                    emit_method(out, impl.type_name, *method);
                }
            }
            break;
        }
        case front::ItemKind::Struct:
            emit_struct(out, item.as<Item::Struct>());
            break;
        case front::ItemKind::Enum:
            emit_enum(out, item.as<Item::Enum>());
            break;
        case front::ItemKind::Extern:
            emit_extern(out, item.as<Item::Extern>());
            break;
        case front::ItemKind::Module:
            out << "// module " << item.as<Item::Module>().name << "\n";
            break;
        case front::ItemKind::Import:
            emit_import(out, item.as<Item::Import>());
            break;
        default:
            break;  // traits, type aliases and constants write nothing
    }
}

}  // namespace vyr::codegen
