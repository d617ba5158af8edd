// Statements: let, tuple let, expression statements (a first assignment
// declares its variable), returns (an if or if-let returns from each
// branch), assignment through a pointer and extern blocks; and the forms
// that put a statement list's value into a variable or return it.
#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/future_owner.h"
#include "codegen/held_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/lower_match.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"
#include "front/ast_children.h"
#include "sema/generic_args.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Stmt;

// The name a callee is known by for its element type.
std::optional<std::string> elem_callee_name(const Expr& callee) {
    if (const auto* ident = callee.get_if<Expr::Ident>()) return ident->name;
    if (const auto* field = callee.get_if<Expr::Field>()) return field->field;
    if (const auto* path = callee.get_if<Expr::Path>()) {
        if (!path->segments.empty()) return path->segments.back();
    }
    return std::nullopt;
}

// Records the element type of a vector initialised by a call.
void record_vec_elem_type(GenerationContext& cx, const std::string& name, const Expr& value) {
    if (const auto* slice = value.get_if<Expr::Slice>()) {
        // A slice holds the elements of the vector it was cut from.
        if (const auto* source = slice->object->get_if<Expr::Ident>()) {
            if (auto elem = var_elem_type_get(cx, source->name))
                var_elem_type_insert(cx, name, *elem);
        }
        return;
    }
    if (const auto* call = value.get_if<Expr::Call>()) {
        auto callee = elem_callee_name(*call->callee);
        if (!callee) return;
        if (*callee == "vec" && !call->args.empty()) {
            var_elem_type_insert(cx, name, vec_literal_elem_type(cx, call->args.front()));
        } else if (auto elem = fn_elem_type_get(cx, *callee)) {
            var_elem_type_insert(cx, name, *elem);
        }
    } else if (const auto* method = value.get_if<Expr::MethodCall>()) {
        std::string receiver = infer_c_type(cx, *method->receiver, "");
        receiver.resize(c_without_pointer(receiver).size());
        if (auto elem = fn_elem_type_get_either(cx, method->method,
                                                method_c_name(receiver, method->method))) {
            var_elem_type_insert(cx, name, *elem);
        }
    }
}

// Vec.new(), Vec::new() or vec_new() without arguments: an empty vector.
bool is_empty_vec_new(GenerationContext& cx, const Expr& value) {
    if (const auto* method = value.get_if<Expr::MethodCall>()) {
        const auto* ident = method->receiver->get_if<Expr::Ident>();
        return ident && ident->name == "Vec" && method->method == "new" && method->args.empty() &&
               !local_c_type_contains(cx, "Vec");
    }
    if (const auto* call = value.get_if<Expr::Call>(); call && call->args.empty()) {
        if (const auto* path = call->callee->get_if<Expr::Path>()) {
            return path->segments.size() == 2 && path->segments[0] == "Vec" &&
                   path->segments[1] == "new";
        }
    }
    return false;
}

// What a vector, map, Option or Result local holds: its annotation's type
// argument, else what the value holds.
void record_held_type(GenerationContext& cx, const Stmt::Let& let) {
    std::optional<std::string> held;
    if (let.ty) held = held_c_type_of_type(cx, *let.ty);
    if (!held) held = held_c_type(cx, let.value);
    if (held) var_elem_type_insert(cx, let.name, *held);
}

// The C pointer type "R (*)(P...)" a let takes when its value is a function
// other than a lambda: a declared fn type, a local or parameter holding a
// function, a struct field of a fn type, a function the checker typed a
// call, `?` or `await` to give, or a function of the program named as a
// value.
std::optional<std::string> function_pointer_type(GenerationContext& cx, const Stmt::Let& let) {
    if (let.ty && let.ty->is<front::Type::Func>()) return c_declarator(cx, *let.ty, "");
    // An if, a match or a block choosing between functions or closures.
    if (auto chosen = chosen_function_type(cx, let.value)) return chosen;
    if (let.value.is<Expr::Call>() || let.value.is<Expr::MethodCall>() ||
        let.value.is<Expr::Try>() || let.value.is<Expr::Await>()) {
        // A call giving a function (a function returning one, a generic
        // instance given one), or a function taken out of an Option or a
        // Result by `?` or out of a future by `await`: a C function pointer
        // of the checker's type.
        const front::Type* type = recorded_function_type(cx, let.value);
        if (type) return c_declarator(cx, *type, "");
        return std::nullopt;
    }
    // A struct field declared with a function type, a local holding a
    // function, a function of the program.
    return function_type_of_value(cx, let.value);
}

// The type of a lambda, or of a function of the program named as a value:
// its parameter types are what a call through the local holding it passes.
std::optional<front::Type> function_value_type(GenerationContext& cx, const Expr& value) {
    if (const auto* lambda = value.get_if<Expr::Lambda>()) {
        std::vector<front::Type> params;
        for (const front::Param& param : lambda->params) params.push_back(param.ty);
        return front::Type::func(std::move(params), front::Type::Unknown{});
    }
    const auto* ident = value.get_if<Expr::Ident>();
    if (!ident || local_c_type_contains(cx, ident->name)) return std::nullopt;
    const auto* params = fn_params_find(cx, ident->name);
    if (!params && extern_fn_contains(cx, ident->name)) {
        return front::Type::func(
            extern_fn_params_get(cx, ident->name).value_or(std::vector<front::Type>{}),
            fn_return_type_get(cx, ident->name).value_or(front::Type::Void{}));
    }
    if (!params) return std::nullopt;
    front::Type ret = fn_return_type_get(cx, ident->name).value_or(front::Type::Void{});
    // An async function called through the value gives its future.
    if (fn_is_async(cx, ident->name))
        ret = sema::generic_type("Future", {std::move(ret)});
    return front::Type::func(*params, std::move(ret));
}

// A reference to a value holding an Option or Result (`&mut o`): typed as a
// reference to its type, so a value stored through it (`*p = Some(1)`) has
// its number payloads converted to the kinds the referenced value declares.
std::optional<front::Type> option_reference_type(GenerationContext& cx, const Expr& value) {
    const auto* unary = value.get_if<Expr::Unary>();
    if (!unary || (unary->op != front::UnaryOp::Ref && unary->op != front::UnaryOp::RefMut)) {
        return std::nullopt;
    }
    auto referenced = lang_type_of(cx, *unary->operand);
    if (!referenced || referenced->is<front::Type::Ref>()) return std::nullopt;
    if (!is_option_type(*referenced) && !is_result_type(*referenced)) return std::nullopt;
    return front::Type::ref(std::move(*referenced));
}

void emit_let(GenerationContext& cx, CSink& out, const Stmt::Let& let) {
    std::optional<std::string> fn_pointer =
        let.value.is<Expr::Lambda>() ? std::nullopt : function_pointer_type(cx, let);
    std::string t;
    if (let.ty) t = std::string(c_type_name(cx, *let.ty));
    refuse_option_as_vector(cx, t, let.value);
    if (!let.ty || c_is_void(t)) t = infer_c_type(cx, let.value, "int64_t");
    t = c_type_of_name(t);
    // An element of a vector of functions, or a call returning one.
    if (!fn_pointer && c_is_function_pointer(t)) fn_pointer = t;
    // The language type, before the name is declared (the value may read
    // an earlier local of the same name).
    std::optional<front::Type> lang = let.ty ? std::optional<front::Type>(*let.ty) : std::nullopt;
    if (!lang || lang->is<front::Type::Unknown>()) lang = lang_type_of(cx, let.value);
    // A local bound to an empty container takes the type the checker found
    // for it once filled.
    if (!lang) {
        if (const front::Type* bound = recorded_let_type(cx, let)) lang = *bound;
    }
    if (!lang) lang = function_value_type(cx, let.value);
    // A function taken out of a container or given by a call: its
    // parameter types say how a call through the local passes Strings.
    if (!lang && fn_pointer) {
        if (const front::Type* func = recorded_function_type(cx, let.value)) lang = *func;
    }
    if (!lang) lang = option_reference_type(cx, let.value);
    // The value is written while the name still means what it meant before
    // (`let x = x + 1` reads the earlier x); the new variable is declared
    // under a C name of its own when an earlier one of that name is visible.
    const std::string c_name = local_c_name_for_declaration(cx, let.name);
    // A number in a Some, Ok or Err of the other kind than the annotation's
    // payload is converted to it.
    const std::optional<Expr> converted =
        let.ty ? with_payload_of(cx, let.value, *let.ty) : std::nullopt;
    const Expr& stored = converted ? *converted : let.value;
    const auto branched = owned_branch_storage_text(cx, stored);
    const std::string value =
        branched ? *branched : owned_value_text(cx, stored, render_expr(cx, stored));
    local_declare(cx, let.name, t, c_name);
    // The binding's declared or recorded type, when it holds no function,
    // says no closure is kept, whatever the value's parts leave open (asked
    // only in an item that makes closures).
    const front::Type* declared = !cx.hoisted_closures ? nullptr
                                  : let.ty             ? &*let.ty
                                                       : recorded_let_type(cx, let);
    closure_local_captures_set(cx, let.name, holds_frame_bound_closure(cx, let.value, declared));
    if (lang) {
        local_type_insert(cx, let.name, *lang);
    } else {
        local_type_erase(cx, let.name);
    }
    if (let.ty) {
        if (auto element = vec_elem_c_type_of(cx, *let.ty))
            var_elem_type_insert(cx, let.name, *element);
    }
    if (c_is_vector(t)) record_vec_elem_type(cx, let.name, let.value);
    record_held_type(cx, let);
    if (const auto* lambda = let.value.get_if<Expr::Lambda>()) {
        // A local holding a lambda is a pointer to it, typed by its signature.
        const LambdaSignature signature = lambda_signature(cx, *lambda);
        const bool capturing = captures_locals(cx, *lambda);
        out << signature.declarator(c_name) << " = " << value << ";\n";
        local_declare(cx, let.name, signature.pointer_type(), c_name);
        // The closure's result, which the type of a closure literal leaves
        // open: none for a body without a value, else the checker's.
        if (lang && lang->is<front::Type::Func>() &&
            lang->as<front::Type::Func>().ret->is<front::Type::Unknown>()) {
            const front::Type* result = recorded_function_result(cx, let.value);
            if (!result) result = recorded_type(cx, *lambda->body);
            front::Type typed = *lang;
            if (c_is_void(signature.result)) {
                *typed.as<front::Type::Func>().ret = front::Type(front::Type::Void{});
            } else if (result && !result->is<front::Type::Void>()) {
                *typed.as<front::Type::Func>().ret = *result;
            }
            local_type_insert(cx, let.name, typed);
        }
        closure_local_captures_set(cx, let.name, capturing);
        return;
    }
    if (fn_pointer) {
        out << c_declaration(*fn_pointer, c_name) << " = " << value << ";\n";
        local_declare(cx, let.name, *fn_pointer, c_name);
        closure_local_captures_set(cx, let.name,
                                   chosen_closure_captures(cx, let.value) ||
                                       holds_frame_bound_closure(cx, let.value));
        return;
    }
    if (const auto* repeat = let.value.get_if<Expr::ArrayRepeat>()) {
        t = "VyrVec";
        local_declare(cx, let.name, t, c_name);
        std::string elem = infer_c_type(cx, *repeat->value, "int64_t");
        if (elem.empty() || c_is_void(elem)) elem = "int64_t";
        var_elem_type_insert(cx, let.name, elem);
    }
    // A value of the program's enum the local alone holds: what it holds
    // goes when its scope is left by any road.
    const auto enum_release = lang && is_releasing_enum(cx, *lang) && is_sole_owner_name(cx, let.name)
                                  ? enum_release_helper(cx, *lang)
                                  : std::nullopt;
    // A struct local that alone holds the parts of its fields its release
    // helper frees (Strings, vectors' blocks, enums and structs holding
    // them) frees them when its scope is left by any road.
    // With the Strings of its vector fields of Strings, when it alone
    // holds those too.
    const bool struct_owner = !enum_release && is_sole_owner_string_struct(cx, let.name);
    const bool owns_elements = struct_owner && owns_struct_element_strings(cx, let.name);
    auto struct_release = owns_elements
                              ? struct_element_release_helper(cx, front::Type::custom(t))
                              : std::nullopt;
    if (struct_owner && !struct_release)
        struct_release = struct_release_helper(cx, front::Type::custom(t));
    const auto& release = enum_release ? enum_release : struct_release;
    if (release) out << release->declaration << "\n";
    // The local alone holding its payload boxes frees them, with what they
    // hold when that is its own.
    std::string box_cleanup;
    if (lang && is_sole_owner_box(cx, let.name)) {
        if (const auto owned = owns_box_strings(cx, let.name)
                                   ? payload_owned_box_cleanup(cx, *lang)
                                   : std::nullopt) {
            if (!owned->declaration.empty()) out << owned->declaration << "\n";
            box_cleanup = owned->name;
        }
        if (box_cleanup.empty()) box_cleanup = payload_box_cleanup(cx, *lang);
    }
    out << t << " " << c_name;
    if (release) out << " __attribute__((cleanup(" << release->name << ")))";
    // The local owns its text alone: leaving its scope by any road frees it.
    if (is_sole_owner_string(cx, let.name)) out << " __attribute__((cleanup(rt_string_release)))";
    // So does a tree local alone holding its count of the tree.
    if (is_sole_owner_tree(cx, let.name)) out << " __attribute__((cleanup(rt_json_release_held)))";
    if (!box_cleanup.empty()) out << " __attribute__((cleanup(" << box_cleanup << ")))";
    // A vector that owns the boxes of the tuples it holds frees them before
    // its block, by a holder declared after it.
    std::optional<front::Type> owned_tuples;
    if (owns_string_elements(cx, let.name)) {
        // `Vec.new()` shows its element type through the declared one only.
        const front::Type* recorded = recorded_type(cx, let.value);
        const front::Type* type = recorded && vec_element_type(*recorded) ? recorded
                                  : lang                                  ? &*lang
                                                                          : nullptr;
        const auto element = type ? vec_element_type(*type) : std::nullopt;
        const bool of_vectors = element && vec_element_type(*element).has_value();
        const bool of_maps = element && type_value_kind(cx, *element).is(ValueKind::Map);
        if (element && element->is<front::Type::Tuple>()) {
            owned_tuples = *element;
            out << " __attribute__((cleanup(rt_vec_release)))";
        } else {
            out << " __attribute__((cleanup(rt_vec_release_"
                << (of_vectors ? "vectors"
                    : of_maps  ? "maps"
                               : "strings")
                << ")))";
        }
    } else if (is_sole_owner_vec(cx, let.name)) {
        out << " __attribute__((cleanup(rt_vec_release)))";
    }
    // A future only this local holds, read only by `await`: the record
    // goes when the scope ends, with the box of a value wider than 64 bits.
    const std::string maker =
        is_sole_owner_future(cx, let.name) ? fresh_future_maker(cx, let.value) : std::string();
    if (!maker.empty()) {
        const auto result = fn_return_type_get(cx, maker);
        const bool boxed = result && future_slot_of_type(cx, *result, c_type_name(cx, *result)) ==
                                         FutureSlot::Box;
        out << " __attribute__((cleanup("
            << (boxed ? "vyr_future_release_boxed" : "vyr_future_release") << ")))";
    }
    if (is_sole_owner_map(cx, let.name)) {
        // Its value boxes go with it when its value type is known here; the
        // inserts then box by that same type.
        const auto held = var_elem_type_get(cx, let.name);
        const bool boxes = held && map_value_is_boxed(*held);
        if (boxes) map_owns_boxes_set(cx, let.name, *held);
        // The Strings in those boxes too, when the map alone holds them.
        const bool strings = boxes && c_is_string(*held) && owns_map_strings(cx, let.name);
        out << " __attribute__((cleanup("
            << (strings ? "rt_map_free_string_boxes"
                : boxes ? "rt_map_free_boxes"
                        : "rt_map_free")
            << ")))";
    }
    out << " = ";
    if (is_empty_vec_new(cx, let.value)) {
        // Sized by the annotation's element type when there is one; pushes
        // size a vector whose element type is not known yet.
        out << vec_new_text(var_elem_type_get(cx, let.name)) << ";\n";
        return;
    }
    out << value << ";\n";
    if (owned_tuples) {
        // Each tuple of the literal boxed as its type says (see
        // owned_tuple_box_mask); an empty vector has none yet.
        const std::uint64_t mask = tuple_box_mask(*owned_tuples);
        const auto* literal = let.value.get_if<Expr::Call>();
        const bool boxed_as_typed =
            !literal ||
            std::all_of(literal->args.begin(), literal->args.end(), [&](const Expr& element) {
                return owned_tuple_box_mask(cx, element) == mask;
            });
        if (mask != 0 && boxed_as_typed) {
            out << vector_tuple_boxes_holder(cx, c_name, *owned_tuples, mask) << "\n";
        }
    }
    if (is_sole_owner_tuple(cx, let.name)) {
        if (const std::uint64_t mask = owned_tuple_box_mask(cx, let.value)) {
            out << tuple_boxes_holder(cx, c_name, *recorded_type(cx, let.value), mask, true,
                                      owns_tuple_strings(cx, let.name))
                << "\n";
        }
    }
}

// The element types of a tuple value: those of a tuple literal's elements,
// else those recorded for a local bound to one; an element of unknown type
// is an Int.
std::vector<std::string> tuple_element_types(GenerationContext& cx, const Expr& value,
                                             std::size_t count) {
    std::vector<std::string> types(count, "int64_t");
    if (const auto* tuple = value.get_if<Expr::Tuple>()) {
        for (std::size_t i = 0; i < count && i < tuple->elements.size(); ++i) {
            types[i] = tuple_element_c_type(cx, tuple->elements[i]);
        }
        return types;
    }
    // Any other tuple value (a call, a local) by its language type, else
    // the checker's; an element holding a function is its function pointer.
    std::optional<front::Type> lang = lang_type_of(cx, value);
    if (!lang) {
        if (const front::Type* recorded = recorded_type(cx, value)) lang = *recorded;
    }
    if (lang) {
        if (auto elements = tuple_c_types(cx, *lang)) {
            for (std::size_t i = 0; i < count && i < elements->size(); ++i) {
                types[i] = (*elements)[i];
            }
        }
        if (const auto* tuple = lang->get_if<front::Type::Tuple>()) {
            for (std::size_t i = 0; i < count && i < tuple->elements.size(); ++i) {
                const front::Type& element = tuple->elements[i];
                if (element.is<front::Type::Func>() && !sema::holds_unknown(element))
                    types[i] = c_declarator(cx, element, "");
            }
        }
    }
    return types;
}

void emit_let_tuple(GenerationContext& cx, CSink& out, const Stmt::LetTuple& let) {
    const std::string temp = "_tmp_tuple_" + std::to_string(temp_counter_next(cx));
    const std::vector<std::string> types = tuple_element_types(cx, let.value, let.names.size());
    out << "VyrTuple" << std::to_string(let.names.size()) << " " << temp << " = ";
    emit_expr(cx, out, let.value);
    out << ";\n";
    // The boxes of a new tuple are freed with the temporary; what they hold
    // now belongs to the names bound here.
    if (const std::uint64_t mask = owned_tuple_box_mask(cx, let.value)) {
        out << tuple_boxes_holder(cx, temp, *recorded_type(cx, let.value), mask, false) << "\n";
    }
    // A tuple that another name still holds shares its vectors with the
    // names bound here, so they get their own.
    const bool shared = may_share_storage(cx, let.value);
    for (std::size_t i = 0; i < let.names.size(); ++i) {
        if (let.names[i] == "_") continue;
        const std::string c_name = local_c_name_for_declaration(cx, let.names[i]);
        local_declare(cx, let.names[i], types[i], c_name);
        local_type_erase(cx, let.names[i]);
        out << c_declaration(types[i], c_name);
        // A new String taken from a tuple literal is this name's own.
        if (c_is_string(types[i]) && is_sole_owner_string(cx, let.names[i])) {
            out << " __attribute__((cleanup(rt_string_release)))";
        }
        out << " = " << tuple_slot_value(types[i], temp + ".f" + std::to_string(i)) << ";\n";
        if (!shared) continue;
        for (const std::string& copy : owning_copy_statements(cx, c_name, types[i])) {
            out << copy << "\n";
        }
    }
}

// The `s` that `s = s + ...` starts from, when the concatenation may take
// over the text of the String local `s` (which only it holds) and append to
// it in place: nothing else in the value reads `s`, and nothing in it can run
// code that does (a closure, a call through a local) or leave the statement
// half done (`?`, a body with `return` or `break`). Otherwise null.
namespace {

const Expr* appended_string_local(GenerationContext& cx, const Expr::Assign& assign) {
    const Expr* leaf = assign.value.get();
    while (const auto* binary = leaf->get_if<Expr::Binary>()) {
        if (binary->op != front::BinOp::Add) return nullptr;
        leaf = binary->left.get();
    }
    const auto* start = leaf->get_if<Expr::Ident>();
    if (!start || start->name != assign.name || leaf == assign.value.get()) return nullptr;
    std::vector<const Expr*> pending{assign.value.get()};
    while (!pending.empty()) {
        const Expr* value = pending.back();
        pending.pop_back();
        if (value == leaf) continue;
        switch (value->kind()) {
            case front::ExprKind::Literal:
            case front::ExprKind::Binary:
            case front::ExprKind::Unary:
            case front::ExprKind::MethodCall:
            case front::ExprKind::Field:
            case front::ExprKind::Index:
            case front::ExprKind::Slice:
            case front::ExprKind::StructLit:
            case front::ExprKind::Path:
            case front::ExprKind::Cast:
            case front::ExprKind::Tuple:
            case front::ExprKind::Range:
                break;
            case front::ExprKind::Ident: {
                const std::string& name = value->as<Expr::Ident>().name;
                if (name == assign.name || closure_local_captures(cx, name)) return nullptr;
                break;
            }
            case front::ExprKind::Call: {
                const auto* callee = value->as<Expr::Call>().callee->get_if<Expr::Ident>();
                if (!callee || local_c_type_contains(cx, callee->name)) return nullptr;
                break;
            }
            default:
                return nullptr;
        }
        bool holds_body = false;
        front::for_each_child(*value, [&](const front::Child& child) {
            if (child.expr) {
                pending.push_back(child.expr);
            } else {
                holds_body = true;
            }
        });
        if (holds_body) return nullptr;
    }
    return leaf;
}

}  // namespace

void emit_expr_stmt(GenerationContext& cx, CSink& out, const Expr& expr) {
    if (const auto* assign = expr.get_if<Expr::Assign>()) {
        if (!local_c_type_contains(cx, assign->name)) {
            // The first assignment to an undeclared name declares it.
            const std::string t = infer_c_type(cx, *assign->value, "int64_t");
            const std::string value =
                owned_value_text(cx, *assign->value, render_expr(cx, *assign->value));
            const auto lang = lang_type_of(cx, *assign->value);
            local_declare(cx, assign->name, t, c_ident(assign->name));
            if (lang) {
                local_type_insert(cx, assign->name, *lang);
            } else {
                local_type_erase(cx, assign->name);
            }
            out << t << " " << c_ident(assign->name) << " = " << value << ";\n";
            return;
        }
        refuse_option_as_vector(cx, local_c_type_get(cx, assign->name).value_or(""),
                                *assign->value);
        const bool owner_string = is_sole_owner_string(cx, assign->name);
        const bool owned_string = owner_string && is_fresh_string(cx, *assign->value);
        if (const Expr* start = owned_string ? appended_string_local(cx, *assign) : nullptr) {
            // The text is appended to where it is, or moved to a bigger
            // block: the local is given the result and nothing is freed.
            out << ident_text(cx, assign->name) << " = ";
            cx.function.consumed_string = start;
            emit_expr(cx, out, *assign->value);
            cx.function.consumed_string = nullptr;
            out << ";\n";
            return;
        }
        if (owner_string ||
            (is_sole_owner_vec(cx, assign->name) &&
             (is_fresh_vector(cx, *assign->value) || copies_vector_block(cx, *assign->value)))) {
            // Only this local held the text or block it replaces, so that is
            // freed once the new value (which may read it) is made; a vector
            // name assigned is copied, so the local's new block is its own.
            // A String the local did not make is copied: the local keeps a
            // text of its own.
            const std::string old = "_old_" + std::to_string(temp_counter_next(cx));
            const char* kind = owner_string ? "rt_string" : "rt_vec";
            out << "{ " << (owner_string ? "rt_string_t " : "VyrVec ") << old << " = "
                << ident_text(cx, assign->name) << "; " << ident_text(cx, assign->name) << " = ";
            emit_owned_string_value(cx, out, *assign->value, owner_string && !owned_string);
            out << "; " << kind << "_release(&" << old << "); }\n";
            return;
        }
        // A tree local holding its own count of its tree lets go of the one
        // it replaces once the new one (which may read it) is there, and
        // counts itself a holder of a new one another holder keeps.
        if (is_sole_owner_tree(cx, assign->name)) {
            const std::string old = "_old_" + std::to_string(temp_counter_next(cx));
            const bool own = makes_own_tree(cx, *assign->value);
            out << "{ " << local_c_type_get(cx, assign->name).value_or("") << " " << old << " = "
                << ident_text(cx, assign->name) << "; " << ident_text(cx, assign->name) << " = "
                << (own ? "" : "rt_json_retain(");
            emit_expr(cx, out, *assign->value);
            out << (own ? "" : ")") << "; rt_json_release(" << old << "); }\n";
            return;
        }
        // A number in a Some, Ok or Err of the other kind than the local's
        // payload is converted to it.
        const auto declared = local_type_get(cx, assign->name);
        const auto converted =
            declared ? with_payload_of(cx, *assign->value, *declared) : std::nullopt;
        const std::string box_cleanup = declared && is_sole_owner_box(cx, assign->name) &&
                                                is_fresh_payload_box(cx, *assign->value)
                                            ? payload_box_cleanup(cx, *declared)
                                            : std::string();
        std::string old;
        if (!box_cleanup.empty()) {
            // The payload box replaced was this local's alone.
            old = "_old_" + std::to_string(temp_counter_next(cx));
            out << "{ " << local_c_type_get(cx, assign->name).value_or("VyrOption") << " " << old
                << " = " << ident_text(cx, assign->name) << "; ";
        }
        out << ident_text(cx, assign->name) << " = ";
        emit_owned_value(cx, out, converted ? *converted : *assign->value);
        out << ";";
        if (!box_cleanup.empty()) out << " " << box_cleanup << "(&" << old << "); }";
        out << "\n";
        return;
    }
    if (const auto* match = expr.get_if<Expr::Match>()) {
        emit_match(cx, out, *match, expr, true);
        out << "\n";
        return;
    }
    if (const auto* iflet = expr.get_if<Expr::IfLet>())
        return emit_if_let(cx, out, *iflet, expr, true);
    if (const auto* branch = expr.get_if<Expr::If>()) {
        // Its branches are statements too: one that ends with an
        // assignment gives the if no value to store.
        emit_if(cx, out, *branch, expr, true);
        out << ";\n";
        return;
    }
    // A new string or vector nobody takes: freed at once (a block's
    // statements are written as they stand).
    const char* release = nullptr;
    if (!expr.is<Expr::Block>()) {
        // A text or a vector by the value's recorded type, else its C type.
        const KindOfValue value = value_kind(cx, expr);
        if (value.is(ValueKind::String) && !value.pointer && is_fresh_string(cx, expr)) release = "rt_string";
        if (value.is(ValueKind::Vector) && !value.pointer && is_fresh_vector(cx, expr)) release = "rt_vec";
    }
    if (const std::uint64_t mask = expr.is<Expr::Call>() ? owned_tuple_box_mask(cx, expr) : 0) {
        const std::string dropped = "_drop_" + std::to_string(temp_counter_next(cx));
        out << "{ __auto_type " << dropped << " = ";
        emit_expr(cx, out, expr);
        out << "; " << tuple_boxes_holder(cx, dropped, *recorded_type(cx, expr), mask, true)
            << " }\n";
        return;
    }
    if (release) {
        const std::string dropped = "_drop_" + std::to_string(temp_counter_next(cx));
        out << "{ " << (std::string_view(release) == "rt_vec" ? "VyrVec " : "rt_string_t ")
            << dropped << " = ";
        emit_expr(cx, out, expr);
        out << "; " << release << "_release(&" << dropped << "); }\n";
        return;
    }
    emit_expr(cx, out, expr);
    out << ";\n";
}

// A closure that uses locals of the function making it lives in that
// function's frame; returned, it would be called after the frame is gone, so
// the build stops instead. One that uses none is a function of the file and
// may be returned, as may a parameter holding a function.
void refuse_escaping_closure(GenerationContext& cx, const Expr& value) {
    if (chooses_frame_bound_closure(cx, value)) {
        refuse("a closure returned from the function that makes it");
    }
}

// The same for a closure carried out inside the returned value: given to a
// call whose result keeps it, or held in a local returned. Asked once the
// value is written, so that a closure stored straight into a struct or a
// vector there is refused as stored. A function's declared result that
// holds no function carries none out (outside closures, whose results are
// their own).
void refuse_carried_closure(GenerationContext& cx, const Expr& value) {
    const front::Type* declared = cx.lambda_depth == 0 ? current_return_type_find(cx) : nullptr;
    if (holds_frame_bound_closure(cx, value, declared)) {
        refuse("a closure returned from the function that makes it");
    }
}

// Returns `value`, refusing a closure of this frame that would go with it.
void emit_return_of(GenerationContext& cx, CSink& out, const Expr& value) {
    refuse_escaping_closure(cx, value);
    out << "return ";
    emit_returned_value(cx, out, value);
    out << ";\n";
    refuse_carried_closure(cx, value);
}

// The statements of a list, the last one returned.
void emit_returning(GenerationContext& cx, CSink& out, const std::vector<Stmt>& stmts) {
    LocalScope scope(cx);
    for (std::size_t i = 0; i < stmts.size(); ++i) {
        const Stmt& stmt = stmts[i];
        const Expr* value = nullptr;
        if (i + 1 == stmts.size()) {
            if (const auto* expr = stmt.get_if<Stmt::Expr>()) value = &expr->expr;
            if (const auto* ret = stmt.get_if<Stmt::Return>()) value = ret->value.get();
        }
        if (!value) {
            emit_stmt(cx, out, stmt);
            continue;
        }
        emit_return_of(cx, out, *value);
    }
}

void emit_returning_or_empty(GenerationContext& cx, CSink& out, const std::vector<Stmt>& stmts) {
    if (stmts.empty()) return void(out << "return;\n");
    emit_returning(cx, out, stmts);
}

void emit_return_if(GenerationContext& cx, CSink& out, const Expr::If& branch) {
    if (has_let_links(branch))
        return emit_if_with_let_links(cx, out, branch, BranchMode::Return, "");
    out << "if (";
    emit_expr(cx, out, *branch.cond);
    out << ") {\n";
    emit_returning_or_empty(cx, out, branch.then_body);
    for (const front::ElseIfBranch& link : branch.else_ifs) {
        out << "} else if (";
        emit_expr(cx, out, link.cond);
        out << ") {\n";
        emit_returning(cx, out, link.body);
    }
    if (branch.else_body) {
        out << "} else {\n";
        emit_returning(cx, out, *branch.else_body);
    }
    out << "}\n";
}

void emit_return_stmt(GenerationContext& cx, CSink& out, const Stmt::Return& ret) {
    if (!ret.value) return void(out << "return;\n");
    if (const auto* branch = ret.value->get_if<Expr::If>()) return emit_return_if(cx, out, *branch);
    if (const auto* iflet = ret.value->get_if<Expr::IfLet>()) {
        return emit_iflet_return(cx, out, *iflet);
    }
    emit_return_of(cx, out, *ret.value);
}

void emit_extern_block(GenerationContext& cx, CSink& out, const Stmt::ExternBlock& block) {
    for (const front::ExternFn& function : block.functions) {
        extern_fn_insert(cx, function.name, function.param_types);
        // The prelude's own declaration stands; a second one would contradict it.
        if (is_prelude_declared(function.name)) {
            refuse_library_extern_values(cx, function);
            continue;
        }
        std::string params;
        for (std::size_t i = 0; i < function.param_types.size(); ++i) {
            params += std::string(i ? ", " : "") +
                      std::string(extern_c_type_name(cx, function.param_types[i]));
        }
        out << "extern " << extern_c_type_name(cx, function.return_type) << " " << function.name
            << "(" << (params.empty() ? "void" : params) << ");\n";
    }
}

// A `loop` whose breaks give a value is a value like any other expression.
bool is_loop_or_block(GenerationContext& cx, const Expr& expr) {
    return expr.is<Expr::While>() || expr.is<Expr::For>() || expr.is<Expr::Block>() ||
           (expr.is<Expr::Loop>() && !recorded_type(cx, expr));
}

}  // namespace

void emit_expression_statement(GenerationContext& cx, CSink& out, const Expr& expr) {
    emit_expr_stmt(cx, out, expr);
}

static void write_stmt(GenerationContext& cx, CSink& out, const Stmt& stmt) {
    switch (stmt.kind()) {
        case front::StmtKind::Let:
            return emit_let(cx, out, stmt.as<Stmt::Let>());
        case front::StmtKind::LetTuple:
            return emit_let_tuple(cx, out, stmt.as<Stmt::LetTuple>());
        case front::StmtKind::Expr:
            return emit_expr_stmt(cx, out, stmt.as<Stmt::Expr>().expr);
        case front::StmtKind::Return:
            return emit_return_stmt(cx, out, stmt.as<Stmt::Return>());
        case front::StmtKind::DerefAssign: {
            const auto& assign = stmt.as<Stmt::DerefAssign>();
            emit_store_through(cx, out, assign.target, assign.value);
            out << ";\n";
            return;
        }
        case front::StmtKind::ExternBlock:
            return emit_extern_block(cx, out, stmt.as<Stmt::ExternBlock>());
    }
}

// A refusal met while writing the statement is placed at it, unless a part
// of it already placed it.
void emit_stmt(GenerationContext& cx, CSink& out, const Stmt& stmt) {
    try {
        write_stmt(cx, out, stmt);
    } catch (GenerationError& error) {
        error.place(stmt.pos);
        throw;
    }
}

// Whether the value of `expr` is converted on its way into `target`: an if
// nested in a branch has the type its own first branch gives (an Int cuts its
// other branches' Floats) even where the outer value is a Float.
static bool converted_into(GenerationContext& cx, const Expr& expr, const ValueTarget& target) {
    if (!target.type) return false;
    const front::Type* own = recorded_type(cx, expr);
    return own && !(*own == *target.type) &&
           converted_value_text(cx, *own, *target.type, "v") != "v";
}

void emit_value_into(GenerationContext& cx, CSink& out, const Expr& expr,
                     const ValueTarget& target) {
    // Its branches write straight into the target unless the if's own value
    // is converted first; then it is written whole and converted below.
    const auto* branch = expr.get_if<Expr::If>();
    if (branch && !converted_into(cx, expr, target)) {
        if (has_let_links(*branch)) {
            return emit_if_with_let_links(cx, out, *branch, BranchMode::Value, target);
        }
        out << "if (";
        emit_expr(cx, out, *branch->cond);
        out << ") {\n";
        emit_value_block(cx, out, branch->then_body, target);
        for (const front::ElseIfBranch& link : branch->else_ifs) {
            out << "} else if (";
            emit_expr(cx, out, link.cond);
            out << ") {\n";
            emit_value_block(cx, out, link.body, target);
        }
        if (branch->else_body) {
            out << "} else {\n";
            emit_value_block(cx, out, *branch->else_body, target);
        }
        out << "}\n";
        return;
    }
    if (const auto* block = expr.get_if<Expr::Block>()) {
        return emit_value_block(cx, out, block->stmts, target);
    }
    if (expr.is<Expr::Return>()) {
        emit_expr(cx, out, expr);
        out << ";\n";
        return;
    }
    if (const auto* jump = expr.get_if<Expr::Break>()) {
        emit_break(cx, out, *jump);
        return void(out << ";\n");
    }
    if (expr.is<Expr::Continue>()) return void(out << "continue;\n");
    const auto* iflet = expr.get_if<Expr::IfLet>();
    if (expr.is<Expr::While>() || expr.is<Expr::For>() || is_loop_or_block(cx, expr) ||
        expr.is<Expr::WhileLet>() || (iflet && !iflet->else_body) || is_void_call(cx, expr)) {
        return emit_expr_stmt(cx, out, expr);
    }
    // A target taking a String of its own has each arm of a match or branch
    // of an if-let written into it, so that only the values not made there
    // are copied.
    const bool copied = target.owned && (target.storage ? shares_vec_storage(cx, expr)
                                                        : !is_fresh_string(cx, expr));
    if (copied) {
        if (const auto* match = expr.get_if<Expr::Match>())
            return emit_match_into(cx, out, *match, target);
        if (iflet) return emit_if_let_into(cx, out, *iflet, target);
    }
    out << target.name << " = ";
    if (target.storage) {
        emit_owned_value(cx, out, expr);
        return void(out << ";\n");
    }
    if (copied) out << "rt_string_copy(";
    if (target.type) {
        emit_value_as(cx, out, expr, *target.type);
    } else {
        emit_expr(cx, out, expr);
    }
    out << (copied ? ")" : "") << ";\n";
}

void emit_value_block(GenerationContext& cx, CSink& out, const std::vector<Stmt>& stmts,
                      const ValueTarget& target) {
    LocalScope scope(cx);
    for (std::size_t i = 0; i + 1 < stmts.size(); ++i) emit_stmt(cx, out, stmts[i]);
    if (stmts.empty()) return;
    const Stmt& last = stmts.back();
    // A `return` ends the function, also from a branch of a valued if or a
    // block arm; it never gives the branch its value.
    if (last.is<Stmt::Return>()) return emit_stmt(cx, out, last);
    const auto* expr_stmt = last.get_if<Stmt::Expr>();
    if (const auto* block = expr_stmt ? expr_stmt->expr.get_if<Expr::Block>() : nullptr) {
        // A block ending the branch gives the branch its own last value.
        out << "{\n";
        emit_value_block(cx, out, block->stmts, target);
        return void(out << "}\n");
    }
    if (!expr_stmt || is_loop_or_block(cx, expr_stmt->expr)) return emit_stmt(cx, out, last);
    const Expr& expr = expr_stmt->expr;
    if (const auto* jump = expr.get_if<Expr::Break>()) {
        emit_break(cx, out, *jump);
        return void(out << ";\n");
    }
    if (expr.is<Expr::Continue>()) return void(out << "continue;\n");
    if (is_void_call(cx, expr)) return emit_stmt(cx, out, last);
    emit_value_into(cx, out, expr, target);
}

void emit_return_block(GenerationContext& cx, CSink& out, const std::vector<Stmt>& stmts) {
    emit_returning_or_empty(cx, out, stmts);
}

}  // namespace vyr::codegen
