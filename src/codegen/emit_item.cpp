// Functions, async functions, impl methods, structs, enums, aliases,
// constants, extern blocks and the comment lines of modules and imports.
#include "codegen/emit_item.h"

#include <algorithm>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/future_owner.h"
#include "codegen/held_types.h"
#include "codegen/lower.h"
#include "codegen/payload.h"
#include "codegen/registration.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"

namespace vyr::codegen {
namespace {

using front::Item;
using front::Type;

void emit_body(GenerationContext& cx, CSink& out, const front::Expr& body) {
    if (const auto* block = body.get_if<front::Expr::Block>()) {
        for (const front::Stmt& stmt : block->stmts) emit_stmt(cx, out, stmt);
    }
}

// "R (*name)(A, B)"; "R (*name)(void)" without parameters.
std::string func_declarator(GenerationContext& cx, const Type::Func& func,
                            const std::string& name) {
    std::string params;
    for (std::size_t i = 0; i < func.params.size(); ++i) {
        params += (i ? ", " : "") + std::string(c_type_name(cx, func.params[i]));
    }
    if (params.empty()) params = "void";
    return std::string(c_type_name(cx, *func.ret)) + " (*" + name + ")(" + params + ")";
}

// Appends what param_declarator gives, without the temporaries.
void append_param_declarator(GenerationContext& cx, std::string& text, const front::Param& param,
                             const std::string& self_type) {
    if (const auto* func = param.ty.get_if<Type::Func>()) {
        text += func_declarator(cx, *func, c_ident(param.name));
        return;
    }
    if (param.name == "self" && !self_type.empty()) {
        text.append(self_type).append("*");
    } else {
        text += c_type_name(cx, param.ty);
    }
    text += ' ';
    if (is_reserved_c_name(param.name)) text += "vyr_";
    text += param.name;
}

std::string param_declarator(GenerationContext& cx, const front::Param& param,
                             const std::string& self_type) {
    std::string text;
    append_param_declarator(cx, text, param, self_type);
    return text;
}

// The element type of a Vec parameter, directly or behind a reference.
std::optional<std::string> param_vec_elem_type(GenerationContext& cx, const Type& type) {
    const Type* target = &type;
    if (const auto* ref = type.get_if<Type::Ref>()) target = ref->inner.get();
    if (const auto* ptr = type.get_if<Type::Ptr>()) target = ptr->inner.get();
    return returned_vec_elem_type(cx, *target);
}

// A `self` parameter outside an impl names its struct through its type.
std::optional<std::string> self_type_candidate(const Type& type, const std::string& c_type) {
    std::string candidate;
    if (const auto* custom = type.get_if<Type::Custom>()) {
        candidate = custom->name;
    } else if (const auto* ref = type.get_if<Type::Ref>(); ref && ref->inner->is<Type::Custom>()) {
        candidate = ref->inner->as<Type::Custom>().name;
    } else {
        candidate = c_type;
        candidate.resize(c_without_pointer(candidate).size());
    }
    if (candidate.empty() || c_is_void(candidate) || c_is_int(candidate)) return std::nullopt;
    return candidate;
}

// The kind of a parameter's value, by its declared type; a method's `self`,
// and a parameter whose type tells no kind, by its C type.
KindOfValue param_value_kind(GenerationContext& cx, const front::Param& param,
                             const std::string& self_type) {
    if (param.name != "self" || self_type.empty()) {
        const KindOfValue kind = type_value_kind(cx, param.ty);
        if (kind.known()) return kind;
    }
    return c_value_kind(param_c_type(cx, param, self_type));
}

// Whether a parameter of kind `kind` is an Option or Result passed by value
// with a boxed payload side.
bool holds_payload_box(GenerationContext& cx, const front::Param& param, const KindOfValue& kind) {
    return (kind.by_value(ValueKind::Option) || kind.by_value(ValueKind::Result)) &&
           boxed_sides(cx, param.ty);
}


// Establishes the function context: return facts, fresh locals, and every
// parameter recorded with the C type its declaration has.
// Gives the String parameters the function may keep (see sole_owner_strings).
struct ParamOwnership {
    std::vector<std::string> kept;      // may be kept beyond the call: copied on entry
    std::vector<std::string> released;  // a copy taken on entry is freed on the way out
    std::vector<std::string> handed;    // the same, unless a return hands it over
};

ParamOwnership open_function_context(GenerationContext& cx, const Item::Function& function,
                                     const std::string& self_type) {
    reset_function_locals(cx);
    current_return_c_type_set(
        cx, function.return_type.is<Type::Void>()
                ? std::nullopt
                : std::optional<std::string>(c_type_name(cx, function.return_type)));
    current_return_elem_type_set(cx, returned_vec_elem_type(cx, function.return_type));
    current_self_type_set(cx,
                          self_type.empty() ? std::nullopt : std::optional<std::string>(self_type));
    // Before the survey of the body: what the return copies decides what a
    // name given back in the returned value keeps.
    current_return_type_set(cx, function.return_type);
    ParamOwnership params;
    if (const auto* body = function.body.get_if<front::Expr::Block>()) {
        std::vector<std::string> element_owners;
        std::vector<std::string> unkept_bindings;
        // Only a String parameter, or an Option or Result one with a boxed
        // payload, is ever copied on entry.
        const bool string_params = std::any_of(
            function.params.begin(), function.params.end(), [&](const front::Param& param) {
                const KindOfValue kind = param_value_kind(cx, param, self_type);
                return kind.by_value(ValueKind::String) || takes_tree_by_value(cx, param.ty) ||
                       holds_payload_box(cx, param, kind) ||
                       (param.ty.is<Type::Tuple>() && tuple_box_mask(param.ty) != 0) ||
                       kind.by_value(ValueKind::Vector) ||
                       kind.by_value(ValueKind::Map) || is_releasing_enum(cx, param.ty);
            });
        binding_keys_assign(cx, function.params, body->stmts);
        sole_owner_strings_set(
            cx, sole_owner_strings(cx, function.params, body->stmts,
                                   string_params ? &params.kept : nullptr, &element_owners,
                                   string_params ? &params.released : nullptr, &unkept_bindings,
                                   string_params ? &params.handed : nullptr));
        element_owner_vecs_set(cx, std::move(element_owners));
        unkept_bindings_set(cx, std::move(unkept_bindings));
        sole_owner_futures_set(cx, body->stmts);
    }
    for (const front::Param& param : function.params) {
        const std::string c_type = param_c_type(cx, param, self_type);
        current_param_add(cx, param.name);
        if (!param.ty.is<Type::Unknown>()) local_type_insert(cx, param.name, param.ty);
        // A function parameter is recorded as "R (*)(P...)", so a call of it
        // is typed by its result.
        local_c_type_insert(cx, param.name,
                            param.ty.is<Type::Func>() ? c_declarator(cx, param.ty, "") : c_type);
        if (auto elem = param_vec_elem_type(cx, param.ty))
            var_elem_type_insert(cx, param.name, *elem);
        if (auto held = held_c_type_of_type(cx, param.ty))
            var_elem_type_insert(cx, param.name, *held);
        if (const auto* array = param.ty.get_if<Type::Array>()) {
            var_elem_type_insert(cx, param.name, std::string(c_type_name(cx, *array->element)));
        }
        if (param.name == "self" && self_type.empty()) {
            if (auto candidate = self_type_candidate(param.ty, c_type)) {
                current_self_type_set(cx, *candidate);
            }
        }
    }
    return params;
}

void close_function_context(GenerationContext& cx) {
    sole_owner_futures_clear(cx);
    current_return_c_type_set(cx, std::nullopt);
    current_return_type_set(cx, std::nullopt);
    current_return_elem_type_set(cx, std::nullopt);
    current_self_type_set(cx, std::nullopt);
}

// A vector (or a struct holding vectors) passed by value shares the caller's
// element blocks; a function that may change or keep it takes its own copy
// first.
// A String parameter is borrowed from the caller, who may free it once the
// call returns; one the function may keep gets a text of its own.
void emit_param_copies(GenerationContext& cx, CSink& out, const Item::Function& function,
                       const std::string& self_type, const ParamOwnership& ownership) {
    const std::vector<std::string>& kept = ownership.kept;
    auto is_kept = [&kept](const std::string& name) {
        return std::find(kept.begin(), kept.end(), name) != kept.end();
    };
    auto is_released = [&ownership](const std::string& name) {
        const std::vector<std::string>& released = ownership.released;
        return std::find(released.begin(), released.end(), name) != released.end();
    };
    for (const front::Param& param : function.params) {
        const std::string c_type = param_c_type(cx, param, self_type);
        const KindOfValue kind = param_value_kind(cx, param, self_type);
        const bool receiver = param.name == "self" && !self_type.empty();
        const front::Type* declared = receiver ? nullptr : &param.ty;
        if (kind.by_value(ValueKind::String) && is_kept(param.name)) {
            out << c_ident(param.name) << " = rt_string_copy(" << c_ident(param.name) << ");\n";
            continue;
        }
        // A tree the caller may let go of once the call is done: one the
        // function may keep, return or put another in place of counts it
        // as one more holder (never let go of: a leak rather than a free
        // while the tree is held).
        if (!receiver && takes_tree_by_value(cx, param.ty) && !is_released(param.name)) {
            out << c_ident(param.name) << " = rt_json_retain(" << c_ident(param.name) << ");\n";
            // Only given back (neither kept elsewhere nor given another
            // value), its count goes to the caller with it where a return
            // hands it over (emptying the parameter), and is let go of on
            // every other way out.
            const std::vector<std::string>& handed = ownership.handed;
            if (std::find(handed.begin(), handed.end(), param.name) != handed.end()) {
                handed_param_add(cx, param.name);
                out << c_type << "* _held_" << std::to_string(temp_counter_next(cx))
                    << " __attribute__((cleanup(rt_json_release_pointed))) = &"
                    << c_ident(param.name) << ";\n";
            }
            continue;
        }
        // An Option or Result the function may keep, or whose String (or
        // value of the program's enum) it may keep, gets payload boxes and
        // Strings of its own: the caller may free those it passed once the
        // call is done.
        if (holds_payload_box(cx, param, kind) && is_kept(param.name)) {
            out << c_ident(param.name) << " = "
                << payload_owned_copied_text(
                       cx, param.ty, payload_reboxed_text(cx, param.ty, c_ident(param.name)))
                << ";\n";
            // Copied only for what its boxes hold (a String read out of it
            // and kept), the parameter itself neither kept, returned, given
            // another value nor lent by reference: its boxes go however the
            // function is left, and what they hold stays with whoever keeps it.
            const std::string cleanup =
                is_released(param.name) && !may_lend_or_replace_value(param.name, function.body)
                    ? payload_box_cleanup(cx, param.ty)
                    : std::string();
            if (!cleanup.empty()) {
                out << c_type << " _pheld_" << std::to_string(temp_counter_next(cx))
                    << " __attribute__((cleanup(" << cleanup << "))) = " << c_ident(param.name)
                    << ";\n";
            }
            continue;
        }
        // So does a tuple with boxes.
        if (param.ty.is<Type::Tuple>() && tuple_box_mask(param.ty) != 0 && is_kept(param.name)) {
            out << c_ident(param.name) << " = "
                << tuple_strings_copied_text(cx, param.ty,
                                             tuple_reboxed_text(cx, param.ty, c_ident(param.name)))
                << ";\n";
            continue;
        }
        // So does a value of the program's enum: its Strings, the enums in
        // it and the boxes holding the enum itself.
        if (is_releasing_enum(cx, param.ty) && is_kept(param.name)) {
            if (const auto copied = enum_copied_text(cx, param.ty, c_ident(param.name))) {
                out << c_ident(param.name) << " = " << *copied << ";\n";
                continue;
            }
        }
        // A vector of Strings whose elements it may keep gets Strings of its
        // own with its block: the caller may free those it passed.
        const bool own_strings = is_vector_of_strings(param.ty) && is_kept(param.name);
        const auto statements = owning_copy_statements(cx, c_ident(param.name), c_type, declared);
        if (own_strings) {
            out << c_ident(param.name) << " = rt_vec_own_strings(rt_vec_clone("
                << c_ident(param.name) << "));\n";
        } else if (statements.empty() || !vec_param_needs_copy(cx, param.name, function.body)) {
            continue;
        } else {
            for (const std::string& statement : statements) out << statement << "\n";
            // A struct's vectors copied here stay with it while no other
            // struct value is put in its place: a return of it hands them over.
            if (!kind.by_value(ValueKind::Vector) && !kind.by_value(ValueKind::Map) &&
                !may_rebind_value(param.name, function.body)) {
                entry_copied_vectors_add(cx, param.name,
                                         owning_copy_vector_paths(cx, c_type, declared));
            }
        }
        // A copy of a vector that the function neither keeps nor returns is
        // freed however the function is left; so is one it only returns,
        // on every way out but a return that hands it to the caller.
        // So are the tables of a copied map (its values stay shared with the
        // caller's map, and nothing reading them points into the tables).
        // So are the copied tables of the maps a struct holds, while no
        // other value is put in their place.
        auto listed_in = [&param](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), param.name) != names.end();
        };
        const bool handed = kind.by_value(ValueKind::Vector) && listed_in(ownership.handed);
        if (handed) handed_param_add(cx, param.name);
        if (!handed && !listed_in(ownership.released)) continue;
        if (kind.by_value(ValueKind::Vector)) {
            out << "VyrVec* _held_" << std::to_string(temp_counter_next(cx))
                << " __attribute__((cleanup(rt_vec_release_held))) = &" << c_ident(param.name)
                << ";\n";
        } else if (kind.by_value(ValueKind::Map) ||
                   !may_replace_value(param.name, function.body)) {
            for (const std::string& holder :
                 copied_map_releases(cx, c_ident(param.name), c_type, declared)) {
                out << holder << "\n";
            }
        }
    }
}

// A function's definition under `c_name`, the function or method registered
// under `key` (its program-wide name, or Type_method); `body_only` writes an
// async function's body as a plain function of its declared return type.
void emit_definition(GenerationContext& cx, CSink& out, const Item::Function& function,
                     const std::string& c_name, const std::string& key,
                     const std::string& self_type,
                     bool body_only = false) {
    if (body_only) {
        out << "static "
            << signature_returning(cx, std::string(c_type_name(cx, function.return_type)), function,
                                   c_name, self_type);
    } else {
        out << function_signature(cx, function, c_name, self_type);
    }
    out << " {\n";
    if (cx.hoisted_closures) cx.hoisted_closures->owner = c_name;
    const ParamOwnership ownership = open_function_context(cx, function, self_type);
    if (!body_only) note_lent_struct_params(cx, key, function);
    emit_param_copies(cx, out, function, self_type, ownership);
    emit_body(cx, out, function.body);
    close_function_context(cx);
    if (cx.hoisted_closures) cx.hoisted_closures->owner.clear();
    out << "}\n\n";
}

// A String parameter, or a reference to a String (passed as the String).
bool is_string_param(const front::Param& param) {
    const Type* type = &param.ty;
    if (const auto* ref = type->get_if<Type::Ref>()) type = ref->inner.get();
    return type->is<Type::String>();
}

// An async function: its body as a plain function N_body, an environment
// record holding the arguments, an iteration function that runs the body
// and completes a new future with the returned value, and the wrapper N
// that fills the record and starts the iteration.
void emit_async_function(GenerationContext& cx, CSink& out, const Item::Function& function) {
    const std::string name = function_c_name(cx, function.name);
    const std::string env = name + "Env";
    const std::string ret(c_type_name(cx, function.return_type));
    emit_definition(cx, out, function, name + "_body", function.name, "", true);
    out << "typedef struct {\n    int state;\n";
    for (const front::Param& param : function.params) {
        out << "    " << param_declarator(cx, param, "") << ";\n";
    }
    out << "} " << env << ";\n\n";
    out << "VyrFuture " << name << "_iter(" << env << "* env) {\n";
    out << "    VyrFuture future = vyr_future_new(NULL, NULL);\n    ";
    if (!c_is_void(ret)) out << ret << " value = ";
    out << name << "_body(";
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        out << (i ? ", " : "") << "env->" << c_ident(function.params[i].name);
    }
    out << ");\n";
    for (const front::Param& param : function.params) {
        if (!is_string_param(param)) continue;
        out << "    rt_string_release(&env->" << c_ident(param.name) << ");\n";
    }
    out << "    vyr_future_complete(future, "
        << future_completion(future_slot_of_type(cx, function.return_type, ret), ret, "value")
        << ");\n";
    out << "    free(env);\n    return future;\n}\n\n";
    out << function_signature(cx, function, name, "") << " {\n";
    out << "    " << env << "* env = calloc(1, sizeof(" << env << "));\n";
    // The record keeps a text of its own of each String argument until the
    // body is done, so the caller lends its Strings as to any function.
    for (const front::Param& param : function.params) {
        const std::string c = c_ident(param.name);
        if (is_string_param(param)) {
            out << "    env->" << c << " = rt_string_copy(" << c << ");\n";
        } else {
            out << "    env->" << c << " = " << c << ";\n";
        }
    }
    out << "    env->state = 0;\n    return " << name << "_iter(env);\n}\n\n";
}

bool is_custom_named(const Type& type, const std::string& name) {
    const auto* custom = type.get_if<Type::Custom>();
    return custom && custom->name == name;
}

void emit_struct(GenerationContext& cx, CSink& out, const Item::Struct& structure) {
    out << "struct " << structure.name << " {\n";
    for (const front::Param& field : structure.fields) {
        if (const auto* func = field.ty.get_if<Type::Func>()) {
            out << "    " << func_declarator(cx, *func, c_ident(field.name)) << ";\n";
            continue;
        }
        out << "    " << c_type_name(cx, field.ty) << " " << c_ident(field.name) << ";\n";
    }
    out << "};\n\n";
}

// A tagged union: tag constants, then the tag and one payload struct per
// variant that carries data. A payload of the enum's own type is held by
// pointer. The enum's name was typedef'd in advance.
void emit_enum(GenerationContext& cx, CSink& out, const Item::Enum& enumeration) {
    const std::string& name = enumeration.name;
    for (std::size_t i = 0; i < enumeration.variants.size(); ++i) {
        out << "#define " << variant_tag(cx, name, enumeration.variants[i].first) << " "
            << std::to_string(i) << "\n";
    }
    out << "struct " << name << " {\n    int tag;\n    union {\n";
    for (const auto& [variant, payloads] : enumeration.variants) {
        if (payloads.empty()) continue;
        out << "        struct { ";
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            if (is_custom_named(payloads[i], name)) {
                out << name << "* f" << std::to_string(i) << "; ";
            } else {
                out << c_type_name(cx, payloads[i]) << " f" << std::to_string(i) << "; ";
            }
        }
        out << "} " << variant_member(variant) << ";\n";
    }
    out << "    } data;\n};\n\n";
}

// What a function value holding an extern function points to: a function of
// the types the declaration gives in the language, which calls the extern
// directly. A call through the value then passes what every call through a
// function value passes, and the direct call converts the arguments and the
// result to the C function's own types (which, for a function the prelude's
// headers declare, may differ from the declaration).
// Guarded, since a merged file may hold the same wrapper twice.
void emit_extern_value_wrapper(GenerationContext& cx, CSink& out, const front::ExternFn& function) {
    const std::string result(c_type_name(cx, function.return_type));
    const std::string guard = "VYR_EXTERN_VALUE_" + function.name;
    out << "#ifndef " << guard << "\n#define " << guard << "\n";
    out << "static __attribute__((unused)) " << result << " " << extern_value_name(function.name)
        << "(";
    std::string args;
    for (std::size_t i = 0; i < function.param_types.size(); ++i) {
        const std::string arg = "p" + std::to_string(i);
        out << (i ? ", " : "") << c_type_name(cx, function.param_types[i]) << " " << arg;
        args += (i ? ", " : "") + arg;
    }
    out << (function.param_types.empty() ? "void" : "") << ") { "
        << (c_is_void(result) ? "" : "return ") << function.name << "(" << args << "); }\n";
    out << "#endif\n";
}

}  // namespace

void emit_extern_value_wrappers(GenerationContext& cx, CSink& out, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (const auto* block = item.get_if<Item::Extern>()) {
            for (const front::ExternFn& function : block->functions)
                if (extern_value_fn_contains(cx, function.name))
                    emit_extern_value_wrapper(cx, out, function);
        }
    }
}

namespace {

// An extern prototype; a function the prelude's headers declare keeps their
// declaration, which a second one with other parameter types would contradict.
void emit_extern_prototypes(GenerationContext& cx, CSink& out, const Item::Extern& block) {
    for (const front::ExternFn& function : block.functions) {
        if (is_prelude_declared(function.name)) {
            refuse_library_extern_values(cx, function);
            continue;
        }
        out << extern_c_type_name(cx, function.return_type) << " " << function.name << "(";
        for (std::size_t i = 0; i < function.param_types.size(); ++i) {
            if (i) out << ", ";
            out << extern_c_type_name(cx, function.param_types[i]) << " p" << std::to_string(i);
        }
        out << (function.param_types.empty() ? "void" : "") << "); // extern\n";
    }
}

void emit_import(CSink& out, const Item::Import& import) {
    out << "// import ";
    for (std::size_t i = 0; i < import.path.size(); ++i) {
        out << (i ? "::" : "") << import.path[i];
    }
    out << "\n";
}

// A constant is one variable of the file, set before main runs, so any
// expression may compute it and every function reads the same value.
void emit_constant(GenerationContext& cx, CSink& out, const Item::Const& constant) {
    const std::string name = c_ident(constant.name);
    const std::string c_type = constant_type_get(cx, constant.name).value_or("int64_t");
    out << c_type << " " << name << ";\n";
    out << "__attribute__((constructor)) static void vyr_init_" << name << "(void) {\n";
    reset_function_locals(cx);
    out << "    " << name << " = ";
    emit_expr(cx, out, constant.value);
    out << ";\n}\n\n";
}

}  // namespace

std::string param_c_type(GenerationContext& cx, const front::Param& param,
                         const std::string& self_type) {
    if (param.name == "self" && !self_type.empty()) return self_type + "*";
    if (const auto* func = param.ty.get_if<Type::Func>()) return func_declarator(cx, *func, "");
    return std::string(c_type_name(cx, param.ty));
}

std::string function_signature(GenerationContext& cx, const Item::Function& function,
                               const std::string& c_name, const std::string& self_type) {
    const bool future = function.is_async && self_type.empty();
    return signature_returning(
        cx, future ? std::string("VyrFuture") : std::string(c_type_name(cx, function.return_type)),
        function, c_name, self_type);
}

std::string signature_returning(GenerationContext& cx, const std::string& ret,
                                const Item::Function& function, const std::string& c_name,
                                const std::string& self_type) {
    std::string text;
    text.reserve(ret.size() + c_name.size() + 16 + 24 * function.params.size());
    text.append(ret).append(" ").append(c_name).append("(");
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (i) text += ", ";
        append_param_declarator(cx, text, function.params[i], self_type);
    }
    text += function.params.empty() ? "void)" : ")";
    return text;
}

// Generic structs, enums and impls are written only as their instances,
// each with its type arguments in place.
bool is_generic_type_item(const Item& item) {
    if (const auto* structure = item.get_if<Item::Struct>()) return !structure->generics.empty();
    if (const auto* enumeration = item.get_if<Item::Enum>()) return !enumeration->generics.empty();
    if (const auto* impl = item.get_if<Item::Impl>()) return !impl->generics.empty();
    return false;
}

void emit_forward_typedef(CSink& out, const Item& item) {
    if (is_generic_type_item(item)) return;
    std::string name;
    if (const auto* structure = item.get_if<Item::Struct>()) name = structure->name;
    if (const auto* enumeration = item.get_if<Item::Enum>()) name = enumeration->name;
    if (!name.empty()) out << "typedef struct " << name << " " << name << ";\n";
}

void emit_prototypes(GenerationContext& cx, CSink& out, const Item& item) {
    if (const auto* function = item.get_if<Item::Function>()) {
        if (!function->generics.empty()) return;  // only its instances are written
        out << function_signature(cx, *function, function_c_name(cx, function->name), "") << ";\n";
    } else if (const auto* impl = item.get_if<Item::Impl>()) {
        if (!impl->generics.empty()) return;
        for (const Item& member : impl->methods) {
            // A method with type parameters of its own is written only as
            // its instances.
            if (const auto* method = member.get_if<Item::Function>();
                method && method->generics.empty()) {
                out << function_signature(cx, *method, method_c_name(impl->type_name, method->name),
                                          impl->type_name)
                    << ";\n";
            }
        }
    } else if (const auto* block = item.get_if<Item::Extern>()) {
        try {
            emit_extern_prototypes(cx, out, *block);
        } catch (GenerationError& error) {
            error.place(item.pos);
            throw;
        }
    } else if (const auto* constant = item.get_if<Item::Const>()) {
        out << "extern " << constant_type_get(cx, constant->name).value_or("int64_t") << " "
            << c_ident(constant->name) << ";\n";
    }
}

static void write_item(GenerationContext& cx, CSink& out, const Item& item) {
    if (is_generic_type_item(item)) return;
    switch (item.kind()) {
        case front::ItemKind::Function: {
            const auto& function = item.as<Item::Function>();
            // A generic function is written only as its instances, each
            // with its type arguments in place; its own body has no C types.
            if (!function.generics.empty()) break;
            if (function.is_async) {
                emit_async_function(cx, out, function);
            } else {
                emit_definition(cx, out, function, function_c_name(cx, function.name), function.name,
                                "");
            }
            break;
        }
        case front::ItemKind::Impl: {
            const auto& impl = item.as<Item::Impl>();
            for (const Item& member : impl.methods) {
                if (const auto* method = member.get_if<Item::Function>();
                    method && method->generics.empty()) {
                    const std::string c_name = method_c_name(impl.type_name, method->name);
                    emit_definition(cx, out, *method, c_name, c_name, impl.type_name);
                }
            }
            break;
        }
        case front::ItemKind::Struct:
            emit_struct(cx, out, item.as<Item::Struct>());
            break;
        case front::ItemKind::Enum:
            emit_enum(cx, out, item.as<Item::Enum>());
            break;
        case front::ItemKind::TypeAlias: {
            const auto& alias = item.as<Item::TypeAlias>();
            out << "typedef " << c_type_name(cx, alias.ty) << " " << alias.name << ";\n";
            break;
        }
        case front::ItemKind::Const:
            emit_constant(cx, out, item.as<Item::Const>());
            break;
        case front::ItemKind::Module:
            out << "// module " << item.as<Item::Module>().name << "\n";
            break;
        case front::ItemKind::Import:
            emit_import(out, item.as<Item::Import>());
            break;
        default:
            break;  // traits write nothing; extern blocks are all prototypes
    }
}

namespace {

// Whether a function or method of the item holds a closure, as the parser
// found while reading its body.
bool makes_closure(const Item& item) {
    if (const auto* function = item.get_if<Item::Function>()) return function->holds_closure;
    if (const auto* impl = item.get_if<Item::Impl>()) {
        for (const Item& member : impl->methods) {
            const auto* method = member.get_if<Item::Function>();
            if (method && method->holds_closure) return true;
        }
    }
    return false;
}

// Collects the closures an item hoists for as long as it is written.
class ClosureCollection {
  public:
    explicit ClosureCollection(GenerationContext& cx) : cx_(cx), outer_(cx.hoisted_closures) {
        cx.hoisted_closures = &closures_;
    }
    ClosureCollection(const ClosureCollection&) = delete;
    ClosureCollection& operator=(const ClosureCollection&) = delete;
    ~ClosureCollection() { cx_.hoisted_closures = outer_; }

    const std::vector<std::string>& definitions() const { return closures_.definitions; }

  private:
    GenerationContext& cx_;
    GenerationContext::HoistedClosures* outer_;
    GenerationContext::HoistedClosures closures_;
};

}  // namespace

// A refusal met while writing the item is placed at it, unless a part
// of it already placed it. An item that makes closures is written aside
// first, so the functions its closures become can precede it.
void emit_item(GenerationContext& cx, CSink& out, const Item& item) {
    try {
        if (!makes_closure(item)) return write_item(cx, out, item);
        ClosureCollection closures(cx);
        StringSink text;
        write_item(cx, text, item);
        for (const std::string& definition : closures.definitions()) out << definition;
        out << text.text();
    } catch (GenerationError& error) {
        error.place(item.pos);
        throw;
    }
}

}  // namespace vyr::codegen
