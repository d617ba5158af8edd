// Functions and closures as values: chosen by an if, a match or a block
// (`let f = if c { |a: Int| a } else { twice }`) or held in a vector
// (`vec![twice, thrice]`). C spells a function pointer type around the name
// it declares ("R (*name)(P...)"), so these helpers place names in it.
#include <string>
#include <vector>

#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"
#include "front/ast_children.h"
#include "sema/closure_analysis.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Pattern;
using front::Stmt;
using Names = std::vector<std::string>;

// The value a statement list leaves: its last expression statement.
const Expr* list_value(const std::vector<Stmt>& stmts) {
    if (stmts.empty()) return nullptr;
    if (const auto* last = stmts.back().get_if<Stmt::Expr>()) return &last->expr;
    return nullptr;
}

void add_let_names(const std::vector<Stmt>& stmts, Names& names) {
    for (const Stmt& stmt : stmts) {
        if (const auto* let = stmt.get_if<Stmt::Let>()) names.push_back(let->name);
        if (const auto* let = stmt.get_if<Stmt::LetTuple>()) {
            names.insert(names.end(), let->names.begin(), let->names.end());
        }
    }
}

// The names a pattern binds (a capitalised name is a variant, not a binding).
void add_pattern_names(const Pattern& pattern, Names& names) {
    if (const auto* ident = pattern.get_if<Pattern::Ident>()) {
        const char first = ident->name.empty() ? 'A' : ident->name.front();
        if (!(first >= 'A' && first <= 'Z') && ident->name.find('.') == std::string::npos) {
            names.push_back(ident->name);
        }
    } else if (const auto* tuple = pattern.get_if<Pattern::Tuple>()) {
        for (const Pattern& element : tuple->elements) add_pattern_names(element, names);
    } else if (const auto* fields = pattern.get_if<Pattern::Struct>()) {
        for (const auto& field : fields->fields) add_pattern_names(field.second, names);
    } else if (const auto* variant = pattern.get_if<Pattern::TupleStruct>()) {
        for (const Pattern& sub : variant->subpatterns) add_pattern_names(sub, names);
    } else if (const auto* alternatives = pattern.get_if<Pattern::Or>()) {
        for (const Pattern& alt : alternatives->alternatives) add_pattern_names(alt, names);
    }
}

// A chosen value, with the names declared by the branches around it.
struct Chosen {
    const Expr* value;
    Names branch_names;
};

// Every value an if, a match or a block can leave, down through nested
// ones; any other expression is its own one value.
void collect_chosen(const Expr& expr, const Names& names, std::vector<Chosen>& out) {
    auto list = [&](const std::vector<Stmt>& stmts) {
        Names inner = names;
        add_let_names(stmts, inner);
        if (const Expr* value = list_value(stmts)) collect_chosen(*value, inner, out);
    };
    if (const auto* branch = expr.get_if<Expr::If>()) {
        list(branch->then_body);
        for (const front::ElseIfBranch& link : branch->else_ifs) {
            if (!link.pattern.is<Pattern::Wildcard>()) {
                Names inner = names;
                add_pattern_names(link.pattern, inner);
                add_let_names(link.body, inner);
                if (const Expr* value = list_value(link.body)) collect_chosen(*value, inner, out);
                continue;
            }
            list(link.body);
        }
        if (branch->else_body) list(*branch->else_body);
        return;
    }
    if (const auto* match = expr.get_if<Expr::Match>()) {
        for (const front::MatchArm& arm : match->arms) {
            Names inner = names;
            add_pattern_names(arm.pattern, inner);
            collect_chosen(arm.body, inner, out);
        }
        return;
    }
    if (const auto* block = expr.get_if<Expr::Block>()) return list(block->stmts);
    out.push_back(Chosen{&expr, names});
}

std::vector<Chosen> chosen_values(const Expr& expr) {
    std::vector<Chosen> out;
    collect_chosen(expr, {}, out);
    return out;
}

}  // namespace

std::optional<std::string> function_type_of_value(GenerationContext& cx, const Expr& value) {
    if (const auto* lambda = value.get_if<Expr::Lambda>()) {
        return lambda_signature(cx, *lambda).pointer_type();
    }
    if (const auto* ident = value.get_if<Expr::Ident>()) {
        if (auto local = local_c_type_get(cx, ident->name)) {
            if (!c_is_function_pointer(*local)) return std::nullopt;
            return local;
        }
        return program_function_pointer_type(cx, ident->name);
    }
    if (value.is<Expr::Field>()) {
        auto type = lang_type_of(cx, value);
        if (type && type->is<front::Type::Func>()) return c_declarator(cx, *type, "");
    }
    return std::nullopt;
}

std::optional<std::string> program_function_pointer_type(GenerationContext& cx,
                                                         const std::string& name) {
    if (!fn_params_find(cx, name) && extern_fn_contains(cx, name)) {
        // An extern function is taken through a wrapper of the types its
        // declaration gives in the language (extern_value_text).
        const auto params = extern_fn_params_get(cx, name).value_or(std::vector<front::Type>{});
        const front::Type ret = fn_return_type_get(cx, name).value_or(front::Type::Void{});
        return c_declarator(cx, front::Type::func(params, ret), "");
    }
    const auto* params = fn_params_find(cx, name);
    const auto result = fn_c_return_type_get(cx, name);
    if (!params || !result) return std::nullopt;
    std::string text = *result + " (*)(";
    for (std::size_t i = 0; i < params->size(); ++i) {
        text += (i ? ", " : "") + std::string(c_type_name(cx, (*params)[i]));
    }
    return text + (params->empty() ? "void)" : ")");
}

bool is_branching(const Expr& expr) {
    return expr.is<Expr::If>() || expr.is<Expr::Match>() || expr.is<Expr::Block>();
}

std::optional<std::string> chosen_function_type(GenerationContext& cx, const Expr& expr) {
    if (!is_branching(expr)) return std::nullopt;
    std::optional<std::string> found;
    for (const Chosen& chosen : chosen_values(expr)) {
        if (const auto* lambda = chosen.value->get_if<Expr::Lambda>()) {
            // The closure would be called after the branch that declares
            // the local it reads has ended.
            for (const std::string& name : chosen.branch_names) {
                bool param = false;
                for (const front::Param& p : lambda->params) param = param || p.name == name;
                if (!param && sema::mentions_name(*lambda->body, name)) {
                    refuse("a closure that uses a local of the branch choosing it");
                }
            }
        }
        if (found) continue;
        found = function_type_of_value(cx, *chosen.value);
    }
    return found;
}

bool chosen_closure_captures(GenerationContext& cx, const Expr& expr) {
    for (const Chosen& chosen : chosen_values(expr)) {
        if (const auto* lambda = chosen.value->get_if<Expr::Lambda>()) {
            if (captures_locals(cx, *lambda)) return true;
        } else if (const auto* ident = chosen.value->get_if<Expr::Ident>()) {
            if (closure_local_captures(cx, ident->name)) return true;
        }
    }
    return false;
}

namespace {

// Whether one value may be tied to the frame of the function being written:
// a closure that uses its locals, or a local holding a function pointer
// (which may hold such a closure; a parameter's was made by a caller, whose
// frame outlives this one).
bool is_frame_bound_value(GenerationContext& cx, const Expr& value) {
    if (const auto* lambda = value.get_if<Expr::Lambda>())
        return uses_enclosing_locals(cx, *lambda);
    if (const auto* ident = value.get_if<Expr::Ident>()) {
        const std::string* local = local_c_type_find(cx, ident->name);
        return local && c_is_function_pointer(*local) && !is_current_param(cx, ident->name);
    }
    return false;
}

}  // namespace

bool chooses_frame_bound_closure(GenerationContext& cx, const Expr& expr) {
    // Anything but an if, a match or a block is its own one value.
    if (!expr.is<Expr::If>() && !expr.is<Expr::Match>() && !expr.is<Expr::Block>()) {
        return is_frame_bound_value(cx, expr);
    }
    for (const Chosen& chosen : chosen_values(expr)) {
        if (is_frame_bound_value(cx, *chosen.value)) return true;
    }
    return false;
}

std::string vec_literal_elem_type(GenerationContext& cx, const Expr& first) {
    if (auto function = function_type_of_value(cx, first)) return *function;
    std::string t = infer_c_type(cx, first, "int64_t");
    if (t.empty() || c_is_void(t)) t = "int64_t";
    return t;
}

std::string c_pointer_to(const std::string& type) {
    if (type.find("(*)") == std::string::npos) return type + "*";
    return "__typeof__(" + type + ")*";
}

std::string c_declaration(const std::string& type, const std::string& name) {
    const std::size_t at = type.find("(*)");
    if (at == std::string::npos) return type + " " + name;
    return std::string(type).replace(at, 3, "(*" + name + ")");
}

namespace {

// Whether a value of `type` can hold a function: a function type, or a
// struct, enum, tuple or generic type with one anywhere inside. A type left
// open may. `seen` holds the program types already being looked through, so
// a type that holds itself ends the search.
bool can_hold_function(GenerationContext& cx, const front::Type& type, Names& seen) {
    switch (type.kind()) {
        case front::TypeKind::Int:
        case front::TypeKind::Float:
        case front::TypeKind::Bool:
        case front::TypeKind::String:
        case front::TypeKind::Char:
        case front::TypeKind::Void:
            return false;
        case front::TypeKind::Ref:
            return can_hold_function(cx, *type.as<front::Type::Ref>().inner, seen);
        case front::TypeKind::Ptr:
            return can_hold_function(cx, *type.as<front::Type::Ptr>().inner, seen);
        case front::TypeKind::Array:
            return can_hold_function(cx, *type.as<front::Type::Array>().element, seen);
        case front::TypeKind::Optional:
            return can_hold_function(cx, *type.as<front::Type::Optional>().inner, seen);
        case front::TypeKind::Tuple:
            for (const front::Type& element : type.as<front::Type::Tuple>().elements) {
                if (can_hold_function(cx, element, seen)) return true;
            }
            return false;
        case front::TypeKind::Custom:
            break;
        default:
            return true;  // a function, a type parameter or an open type
    }
    const auto& custom = type.as<front::Type::Custom>();
    for (const front::Type& arg : custom.args) {
        if (can_hold_function(cx, arg, seen)) return true;
    }
    const std::string name(sema::generic_base(type));
    for (const std::string& held : seen) {
        if (held == name) return false;
    }
    seen.push_back(name);
    if (const FieldList* fields = struct_defs_find(cx, name)) {
        for (const auto& field : *fields) {
            if (can_hold_function(cx, field.second, seen)) return true;
        }
    }
    if (const VariantList* variants = enum_defs_find(cx, name)) {
        for (const auto& variant : *variants) {
            for (const front::Type& payload : variant.second) {
                if (can_hold_function(cx, payload, seen)) return true;
            }
        }
    }
    return false;
}

}  // namespace

bool holds_frame_bound_closure(GenerationContext& cx, const Expr& value,
                               const front::Type* declared) {
    // Only an item holding a closure collects closures as it is written, and
    // only a closure it makes can be bound to its frame.
    if (!cx.hoisted_closures) return false;
    Names seen;
    if (declared && !can_hold_function(cx, *declared, seen)) return false;
    std::vector<const Expr*> work{&value};
    const auto push = [&work](const front::Child& child) {
        if (child.expr) work.push_back(child.expr);
    };
    while (!work.empty()) {
        const Expr& expr = *work.back();
        work.pop_back();
        if (const auto* lambda = expr.get_if<Expr::Lambda>()) {
            if (uses_enclosing_locals(cx, *lambda)) return true;
            continue;
        }
        if (const auto* ident = expr.get_if<Expr::Ident>()) {
            if (closure_local_captures(cx, ident->name)) return true;
            continue;
        }
        // A part whose type holds no function carries no closure out, what
        // it is given on the way (`apply(|x| x + n, 3)` is an Int).
        const front::Type* type = recorded_type(cx, expr);
        seen.clear();
        if (type && !can_hold_function(cx, *type, seen)) continue;
        front::for_each_child(expr, [&](const front::Child& child) {
            push(child);
            if (!child.stmts) return;
            for (const Stmt& stmt : *child.stmts) front::for_each_child(stmt, push);
        });
    }
    return false;
}

}  // namespace vyr::codegen
