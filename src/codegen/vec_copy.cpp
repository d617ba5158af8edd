// Copies of vectors. A VyrVec is a small structure whose element block is on
// the heap; copying the structure shares the block, and a push through one
// copy that grows it frees the block the other copies still read. So where a
// vector value gets a new owner (a `let`, an assignment, a by-value argument,
// a returned field, a struct field, an element of another vector) and the
// value is still reached through its old owner, the generated C takes a copy
// of the elements with rt_vec_clone. A struct that holds vectors (in its own
// fields or those of the structs it holds) is copied the same way, each of
// its vectors cloned. A map shares its tables the same way (a copy would read
// them after the holder grows and frees them) and is copied by rt_map_clone,
// with new boxes for values held in boxes. A fresh value (a literal, `Vec.new()`, a call's
// result, a field of a temporary) has no other owner and is used as it is,
// so programs that never copy a vector get the C they always had.
#include "codegen/vec_copy.h"

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lower.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "front/ast_children.h"
#include "sema/builtin_table.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Stmt;

// The value a statement list ends with, if its last statement is an
// expression.
const Expr* tail_value(const std::vector<Stmt>& stmts) {
    if (stmts.empty()) return nullptr;
    const auto* last = stmts.back().get_if<Stmt::Expr>();
    return last ? &last->expr : nullptr;
}

// True when `expr` reads storage that outlives it: a name, a dereference,
// or a field or element of such storage (a field reached through a pointer
// included). A field or element of a call's result or of a literal reads a
// temporary that nothing else holds.
bool reads_storage(GenerationContext& cx, const Expr* expr) {
    while (expr) {
        if (expr->is<Expr::Ident>()) return true;
        if (const auto* unary = expr->get_if<Expr::Unary>()) {
            return unary->op == front::UnaryOp::Deref;
        }
        if (const auto* field = expr->get_if<Expr::Field>()) {
            if (value_kind(cx, *field->object).pointer) return true;
            expr = field->object.get();
        } else if (const auto* index = expr->get_if<Expr::Index>()) {
            expr = index->object.get();
        } else {
            return false;
        }
    }
    return false;
}

// True when one of the values `expr` may yield reads storage: `expr`
// itself, or for an if, if-let, match or block the value of any branch. A
// vector reversed in place is the vector it reverses.
bool may_yield_storage(GenerationContext& cx, const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::If:
        case front::ExprKind::IfLet:
        case front::ExprKind::Match:
        case front::ExprKind::Block:
        case front::ExprKind::MethodCall:
            break;
        default:  // one value, answered without a worklist
            return reads_storage(cx, &expr);
    }
    std::vector<const Expr*> pending{&expr};
    auto branches = [&pending](const auto& branching) {
        pending.push_back(tail_value(branching.then_body));
        for (const front::ElseIfBranch& link : branching.else_ifs) {
            pending.push_back(tail_value(link.body));
        }
        if (branching.else_body) pending.push_back(tail_value(*branching.else_body));
    };
    while (!pending.empty()) {
        const Expr* value = pending.back();
        pending.pop_back();
        if (!value) continue;
        if (const auto* branch = value->get_if<Expr::If>()) {
            branches(*branch);
        } else if (const auto* iflet = value->get_if<Expr::IfLet>()) {
            branches(*iflet);
        } else if (const auto* match = value->get_if<Expr::Match>()) {
            for (const front::MatchArm& arm : match->arms) pending.push_back(&arm.body);
        } else if (const auto* block = value->get_if<Expr::Block>()) {
            pending.push_back(tail_value(block->stmts));
        } else if (const auto* method = value->get_if<Expr::MethodCall>()) {
            if (method->method == "reverse" && method->args.empty()) {
                pending.push_back(method->receiver.get());
            }
        } else if (reads_storage(cx, value)) {
            return true;
        }
    }
    return false;
}

// Structs hold structs only by value, so nesting ends; the bound keeps a
// malformed table from looping.
constexpr int kMaxStructNesting = 64;

// The last two arguments of rt_map_clone for a map of the language type
// `map`: the size of each value's box (0 for values held as they are) and
// whether the boxes hold Strings, which the copy gets copies of.
std::string map_clone_args(GenerationContext& cx, const front::Type* map) {
    const auto value = map ? map_value_type(*map) : std::nullopt;
    if (!value) return "0, 0";
    const std::string c_type(c_type_name(cx, *value));
    if (!map_value_is_boxed(c_type)) return "0, 0";
    return "sizeof(" + c_type + "), " + (value->is<front::Type::String>() ? "1" : "0");
}

// What of a value shares storage with its copies: the vectors and maps it
// holds in its fields and in the fields of structs it holds, by path
// (".items", ".inner.items").
struct SharedPaths {
    std::vector<std::string> vectors;
    // Each map's path with the rt_map_clone arguments for its value type.
    std::vector<std::pair<std::string, std::string>> maps;
};

void collect_shared_paths(GenerationContext& cx, const std::string& c_type,
                          const std::string& prefix, int depth, SharedPaths& paths) {
    if (depth > kMaxStructNesting) return;
    const FieldList* fields = struct_defs_find(cx, c_type);
    if (!fields) return;
    for (const auto& [name, type] : *fields) {
        const std::string field_type(c_type_name(cx, type));
        const std::string path = prefix + "." + c_ident(name);
        const KindOfValue kind = type_value_kind(cx, type);
        if (kind.is(ValueKind::Vector) && !kind.pointer) {
            paths.vectors.push_back(path);
        } else if (kind.is(ValueKind::Map) && !kind.pointer) {
            paths.maps.emplace_back(path, map_clone_args(cx, &type));
        } else if (field_type != c_type) {
            collect_shared_paths(cx, field_type, path, depth + 1, paths);
        }
    }
}

// How a value that shares storage is copied: a vector by rt_vec_clone, a map
// by rt_map_clone (`map_args` its last arguments), a struct by cloning each
// vector and map it holds (`paths`); nothing else needs it.
struct CopyForm {
    bool vector = false;
    std::string map_args;
    std::string struct_type;
    SharedPaths paths;
    bool needed() const {
        return vector || !map_args.empty() || !paths.vectors.empty() || !paths.maps.empty();
    }
};

// `kind` is the value's kind, and `lang`, when known, its language type: a
// map's value type decides how its copy is made.
CopyForm copy_form_of_type(GenerationContext& cx, const std::string& c_type,
                           const KindOfValue& kind, const front::Type* lang = nullptr) {
    CopyForm form;
    if (kind.is(ValueKind::Vector) && !kind.pointer) {
        form.vector = true;
    } else if (kind.is(ValueKind::Map) && !kind.pointer) {
        form.map_args = map_clone_args(cx, lang);
    } else if (!c_type.empty() && !kind.pointer && !c_is_pointer(c_type)) {
        collect_shared_paths(cx, c_type, "", 0, form.paths);
        form.struct_type = c_type;
    }
    return form;
}

// The kind of a variable held as `c_type` whose language type is `type`
// (null when not known): the type's where it tells it, else the C type's.
KindOfValue variable_kind(GenerationContext& cx, const std::string& c_type,
                          const front::Type* type) {
    if (type) {
        const KindOfValue kind = type_value_kind(cx, *type);
        if (kind.known()) return kind;
    }
    return c_value_kind(c_type);
}

CopyForm copy_form(GenerationContext& cx, const Expr& value) {
    // The shape is looked at first: most values are fresh, and for them no
    // type is worked out.
    if (!may_yield_storage(cx, value)) return {};
    // A number, Bool, Char or String the checker recorded holds no vector.
    if (const std::optional<KindOfValue> kind = recorded_value_kind(cx, value)) {
        switch (kind->kind) {
            case ValueKind::Int:
            case ValueKind::Float:
            case ValueKind::Bool:
            case ValueKind::Char:
            case ValueKind::String:
                return {};
            default:
                break;
        }
    }
    const std::string c_type = infer_c_type(cx, value, "");
    return copy_form_of_type(cx, c_type, value_kind(cx, value, c_type),
                             recorded_type(cx, value));
}

// The copy of `text` in the given form.
std::string copied_text(GenerationContext& cx, const CopyForm& form, const std::string& text) {
    if (form.vector) return "rt_vec_clone(" + text + ")";
    if (!form.map_args.empty()) return "rt_map_clone(" + text + ", " + form.map_args + ")";
    const std::string temp = "_sc_" + std::to_string(temp_counter_next(cx));
    std::string copy = "({ " + form.struct_type + " " + temp + " = " + text + "; ";
    for (const std::string& path : form.paths.vectors) {
        copy += temp + path + " = rt_vec_clone(" + temp + path + "); ";
    }
    for (const auto& [path, args] : form.paths.maps) {
        copy += temp + path + " = rt_map_clone(" + temp + path + ", " + args + "); ";
    }
    return copy + temp + "; })";
}

// Hands over the value of a local that owns it alone: the local is emptied
// (`emptied` is what it is left holding, its block by default), so the end
// of its scope frees nothing.
void emit_moved_out(GenerationContext& cx, CSink& out, const char* c_type,
                    const std::string& local, const char* emptied = ".data = NULL") {
    const std::string moved = "_mv_" + std::to_string(temp_counter_next(cx));
    out << "({ " << c_type << " " << moved << " = " << local << "; " << local << emptied << "; "
        << moved << "; })";
}

// Whether `value` is an if, if-let (with an else), match or block, each of
// whose branches gives the value.
bool chooses_value(const Expr& value) {
    const auto* iflet = value.get_if<Expr::IfLet>();
    const auto* branch = value.get_if<Expr::If>();
    return value.is<Expr::Match>() || value.is<Expr::Block>() || (iflet && iflet->else_body) ||
           (branch && branch->else_body);
}

// A String of its own from an if, if-let (with an else), match or block
// some of whose values are new and some not: each branch writes its value
// into one result, copying only a value not made there, so that neither a
// new text is left behind by a copy of the whole nor a held one shared.
bool emit_owned_branch_string(GenerationContext& cx, CSink& out, const Expr& value) {
    if (!chooses_value(value)) return false;
    // Typed as the whole value is, as the value of an if or match is: a
    // branch giving a reference to a String gives the String.
    const front::Type* type = recorded_type(cx, value);
    ValueTarget target("_own_" + std::to_string(temp_counter_next(cx)),
                       type && type->is<front::Type::String>() ? type : nullptr);
    target.owned = true;
    out << "({ rt_string_t " << target.name << " = {0};\n";
    emit_value_into(cx, out, value, target);
    out << target.name << "; })";
    return true;
}

// A function gives its caller a String of its own: a new value as it is, a
// local that owns its text alone handed over (its scope's end then frees
// nothing), anything else (a parameter, a field, an element) copied.
void emit_returned_string(GenerationContext& cx, CSink& out, const Expr& value) {
    if (const auto* ident = value.get_if<Expr::Ident>();
        ident && is_sole_owner_string(cx, ident->name)) {
        return emit_moved_out(cx, out, "rt_string_t", ident_text(cx, ident->name));
    }
    if (is_fresh_string(cx, value)) return emit_expr(cx, out, value);
    if (emit_owned_branch_string(cx, out, value)) return;
    out << "rt_string_copy(";
    emit_expr(cx, out, value);
    out << ")";
}

// A function gives its caller a tree with a holder's count of its own: a
// call of one of the program's functions giving a tree, or a match over
// `parse` handing its tree over, as it is; a parameter counted on entry for
// it and only given back (see emit_param_copies) handed over, emptied so
// that the way out does not let go of it; any other tree (a field, an
// element, a name bound by a pattern, a local, a parameter kept elsewhere
// too) counted once more. Where an if, match or block chooses, the count is
// taken of the value it gives: no holder inside it lets go of a tree it
// gives back (a local given back owns none, a pattern's name given back
// keeps its tree with the match, and a parameter's count goes on the way
// out of the function, after the value is taken).
void emit_returned_tree(GenerationContext& cx, CSink& out, const Expr& value) {
    const auto* ident = value.get_if<Expr::Ident>();
    if (ident && is_handed_param(cx, ident->name) && !inside_lambda(cx)) {
        const std::string c_type = current_return_c_type_get(cx).value_or("");
        return emit_moved_out(cx, out, c_type.c_str(), ident_text(cx, ident->name), " = NULL");
    }
    const bool own = makes_own_tree(cx, value);
    if (own && !inside_lambda(cx)) return emit_expr(cx, out, value);
    out << "rt_json_retain(";
    emit_expr(cx, out, value);
    out << ")";
}

}  // namespace

bool may_share_storage(GenerationContext& cx, const Expr& value) {
    return may_yield_storage(cx, value);
}

bool shares_vec_storage(GenerationContext& cx, const Expr& value) {
    return copy_form(cx, value).needed();
}

std::string owned_value_text(GenerationContext& cx, const Expr& value, const std::string& text) {
    const CopyForm form = copy_form(cx, value);
    return form.needed() ? copied_text(cx, form, text) : text;
}

std::optional<std::string> owned_branch_storage_text(GenerationContext& cx, const Expr& value) {
    if (!chooses_value(value)) return std::nullopt;
    const CopyForm form = copy_form(cx, value);
    if (!form.vector && form.map_args.empty()) return std::nullopt;
    StringSink out;
    ValueTarget target("_own_" + std::to_string(temp_counter_next(cx)));
    target.owned = true;
    target.storage = true;
    out << "({ " << (form.vector ? "VyrVec " : "VyrMap ") << target.name << " = {0};\n";
    emit_value_into(cx, out, value, target);
    out << target.name << "; })";
    return out.take_text();
}

void emit_owned_value(GenerationContext& cx, CSink& out, const Expr& value) {
    const CopyForm form = copy_form(cx, value);
    if (!form.needed()) return emit_expr(cx, out, value);
    out << copied_text(cx, form, render_expr(cx, value));
}

void emit_owned_string_value(GenerationContext& cx, CSink& out, const Expr& value, bool copy) {
    if (!copy) return emit_owned_value(cx, out, value);
    out << "rt_string_copy(";
    emit_expr(cx, out, value);
    out << ")";
}

std::vector<std::string> owning_copy_statements(GenerationContext& cx, const std::string& c_name,
                                                const std::string& c_type,
                                                const front::Type* type) {
    const CopyForm form = copy_form_of_type(cx, c_type, variable_kind(cx, c_type, type));
    std::vector<std::string> statements;
    if (form.vector) statements.push_back(c_name + " = rt_vec_clone(" + c_name + ");");
    for (const std::string& path : form.paths.vectors) {
        statements.push_back(c_name + path + " = rt_vec_clone(" + c_name + path + ");");
    }
    // A map's tables are copied too (an insert that grows them frees the
    // ones the holder still reads); its values stay shared, which the copy
    // never frees.
    if (!form.map_args.empty()) {
        statements.push_back(c_name + " = rt_map_clone(" + c_name + ", 0, 0);");
    }
    for (const auto& path : form.paths.maps) {
        statements.push_back(c_name + path.first + " = rt_map_clone(" + c_name + path.first +
                             ", 0, 0);");
    }
    return statements;
}

namespace {

// The name a place is rooted at (`s` of `s.items[0]`, `*s`), if it is one.
const Expr::Ident* place_root(const Expr& place) {
    const Expr* at = &place;
    for (;;) {
        if (const auto* field = at->get_if<Expr::Field>()) {
            at = field->object.get();
        } else if (const auto* index = at->get_if<Expr::Index>()) {
            at = index->object.get();
        } else if (const auto* unary = at->get_if<Expr::Unary>();
                   unary && unary->op == front::UnaryOp::Deref) {
            at = unary->operand.get();
        } else {
            return at->get_if<Expr::Ident>();
        }
    }
}

// Whether `expr` names `name` anywhere within it.
bool mentions(const Expr& expr, const std::string& name) {
    std::vector<const Expr*> exprs{&expr};
    std::vector<const std::vector<Stmt>*> lists;
    bool found = false;
    auto take = [&](const front::Child& child) {
        if (child.expr) exprs.push_back(child.expr);
        if (child.stmts) lists.push_back(child.stmts);
    };
    while (!found && (!exprs.empty() || !lists.empty())) {
        if (!lists.empty()) {
            const auto* list = lists.back();
            lists.pop_back();
            for (const Stmt& stmt : *list) front::for_each_child(stmt, take);
            continue;
        }
        const Expr* at = exprs.back();
        exprs.pop_back();
        if (const auto* ident = at->get_if<Expr::Ident>()) found = ident->name == name;
        front::for_each_child(*at, take);
    }
    return found;
}

}  // namespace

bool may_replace_value(const std::string& name, const std::vector<Stmt>& body) {
    return may_replace_value(name, nullptr, &body);
}

bool may_replace_value(const std::string& name, const Expr& body) {
    return may_replace_value(name, &body, nullptr);
}

bool may_lend_or_replace_value(const std::string& name, const Expr& body) {
    return may_replace_value(name, &body, nullptr, true);
}

namespace {

// The walk behind may_replace_value and may_rebind_value; `parts`: a part
// of the variable assigned or lent by `&mut` counts too.
bool replaced_in(const std::string& name, const Expr* body_expr, const std::vector<Stmt>* body,
                 bool lent, bool parts) {
    std::vector<const Expr*> exprs;
    std::vector<const std::vector<Stmt>*> lists;
    if (body_expr) exprs.push_back(body_expr);
    if (body) lists.push_back(body);
    auto rooted = [&](const Expr& place) {
        if (!parts) {
            const auto* ident = place.get_if<Expr::Ident>();
            return ident && ident->name == name;
        }
        const Expr::Ident* root = place_root(place);
        return root && root->name == name;
    };
    while (!exprs.empty() || !lists.empty()) {
        if (!lists.empty()) {
            const auto* list = lists.back();
            lists.pop_back();
            for (const Stmt& stmt : *list) {
                front::for_each_child(stmt, [&](const front::Child& child) {
                    if (child.expr) exprs.push_back(child.expr);
                    if (child.stmts) lists.push_back(child.stmts);
                });
            }
            continue;
        }
        const Expr* at = exprs.back();
        exprs.pop_back();
        if (const auto* assign = at->get_if<Expr::Assign>(); assign && assign->name == name) {
            return true;
        }
        if (const auto* unary = at->get_if<Expr::Unary>();
            unary &&
            (unary->op == front::UnaryOp::RefMut || (lent && unary->op == front::UnaryOp::Ref)) &&
            rooted(*unary->operand)) {
            return true;
        }
        if (at->is<Expr::Lambda>() && mentions(*at, name)) return true;
        bool replaced = false;
        front::for_each_child(*at, [&](const front::Child& child) {
            if (child.slot == front::Slot::Target && child.expr && rooted(*child.expr)) replaced = true;
            if (child.expr) exprs.push_back(child.expr);
            if (child.stmts) lists.push_back(child.stmts);
        });
        if (replaced) return true;
    }
    return false;
}

}  // namespace

bool may_replace_value(const std::string& name, const Expr* body_expr,
                       const std::vector<Stmt>* body, bool lent) {
    return replaced_in(name, body_expr, body, lent, true);
}

bool may_rebind_value(const std::string& name, const Expr& body) {
    return replaced_in(name, &body, nullptr, false, false);
}

std::vector<std::string> owning_copy_vector_paths(GenerationContext& cx, const std::string& c_type,
                                                  const front::Type* type) {
    return copy_form_of_type(cx, c_type, variable_kind(cx, c_type, type)).paths.vectors;
}

std::vector<std::string> copied_map_releases(GenerationContext& cx, const std::string& c_name,
                                             const std::string& c_type, const front::Type* type) {
    const CopyForm form = copy_form_of_type(cx, c_type, variable_kind(cx, c_type, type));
    std::vector<std::string> paths;
    if (!form.map_args.empty()) paths.emplace_back();
    for (const auto& path : form.paths.maps) paths.push_back(path.first);
    std::vector<std::string> holders;
    for (const std::string& path : paths) {
        holders.push_back("VyrMap* _held_" + std::to_string(temp_counter_next(cx)) +
                          " __attribute__((cleanup(rt_map_free_held))) = &" + c_name + path +
                          ";");
    }
    return holders;
}

namespace {

// A function gives its caller a vector block of its own: a local that owns
// its block alone is handed over (its scope's end then frees nothing), a
// parameter was copied on entry, any other name is copied here.
void emit_returned_block(GenerationContext& cx, CSink& out, const Expr& value) {
    const auto* ident = value.get_if<Expr::Ident>();
    if (ident && is_sole_owner_vec(cx, ident->name)) {
        return emit_moved_out(cx, out, "VyrVec", ident_text(cx, ident->name));
    }
    if (!ident) return emit_owned_value(cx, out, value);
    // A parameter copied on entry and freed on the way out is handed over
    // (a closure's return gives no value of the function's own).
    if (is_handed_param(cx, ident->name) && !inside_lambda(cx)) {
        return emit_moved_out(cx, out, "VyrVec", ident_text(cx, ident->name));
    }
    if (is_current_param(cx, ident->name)) return emit_expr(cx, out, value);
    out << "rt_vec_clone(";
    emit_expr(cx, out, value);
    out << ")";
}

// A function gives its caller a map of its own (tables and value boxes,
// and the Strings in the boxes of a map of String values): a local that
// holds it alone is handed over (one of String values only when it owns
// its Strings too), a parameter of values held as they are was copied on
// entry, a new map or the map a call of the program's own function gives
// is its own already, and anything else (a parameter of boxed values, whose
// copy shares the boxes, a name a pattern or a `for` binds, a field) is
// copied here.
void emit_returned_map(GenerationContext& cx, CSink& out, const Expr& value) {
    const auto declared = current_return_type_get(cx);
    const auto held = declared ? map_value_type(*declared) : std::nullopt;
    const bool of_strings = held && held->is<front::Type::String>();
    const auto* ident = value.get_if<Expr::Ident>();
    if (ident && is_sole_owner_map(cx, ident->name) &&
        (!of_strings || owns_map_strings(cx, ident->name))) {
        return emit_moved_out(cx, out, "VyrMap", ident_text(cx, ident->name), " = rt_map_new()");
    }
    const std::string args = map_clone_args(cx, declared ? &*declared : nullptr);
    if (ident && is_current_param(cx, ident->name) && args == "0, 0") {
        return emit_expr(cx, out, value);
    }
    if (gives_own_map(cx, value)) return emit_expr(cx, out, value);
    out << "rt_map_clone(";
    emit_expr(cx, out, value);
    out << ", " << args << ")";
}

// Whether the function or method being written gives its caller the
// Strings of the vector it returns as well: one returning a vector of
// Strings does.
bool returns_owned_strings(GenerationContext& cx) {
    const auto type = current_return_type_get(cx);
    const auto element = type ? sema::vector_element(*type) : std::nullopt;
    return element && element->is<front::Type::String>();
}

// Whether a returned vector's Strings already belong to it: a local owning
// them, a call of the program's own function, a literal of new Strings.
bool has_own_strings(GenerationContext& cx, const Expr& value) {
    if (const auto* ident = value.get_if<Expr::Ident>())
        return owns_string_elements(cx, ident->name);
    return makes_vector_of_new_strings(
        cx, value, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
}

void emit_returned_vector(GenerationContext& cx, CSink& out, const Expr& value) {
    if (!returns_owned_strings(cx) || has_own_strings(cx, value))
        return emit_returned_block(cx, out, value);
    out << "rt_vec_own_strings(";
    emit_returned_block(cx, out, value);
    out << ")";
}

}  // namespace

namespace {

// `text`, the struct `value` a function returns, with the parts its
// release helper frees (`fields`) that it did not make for the return
// copied: a struct literal's field of a value not its own, and every one of
// any other value but a call of the program's own function or method, which
// gives parts of its own.
std::string struct_parts_copied_text(GenerationContext& cx, const Expr& value,
                                     const std::vector<StructField>& fields,
                                     const std::string& text) {
    if (struct_owning_call(cx, value)) return text;
    std::vector<const StructField*> copied;
    const auto* literal = value.get_if<Expr::StructLit>();
    // A parameter's vectors copied on entry are its own: handed over as they are.
    const auto* ident = value.get_if<Expr::Ident>();
    const std::vector<std::string>* own =
        ident && !inside_lambda(cx) ? entry_copied_vectors(cx, ident->name) : nullptr;
    for (const StructField& field : fields) {
        if (own && field.part == StructPart::Vector &&
            std::find(own->begin(), own->end(), "." + field.c_name) != own->end()) {
            continue;
        }
        const Expr* given = nullptr;
        if (literal) {
            for (const auto& [name, field_value] : literal->fields) {
                if (c_ident(name) == field.c_name) given = &field_value;
            }
        }
        if (!given || !gives_own_struct_field(cx, field, *given)) copied.push_back(&field);
    }
    if (copied.empty()) return text;
    const std::string temp = "_ssc_" + std::to_string(temp_counter_next(cx));
    std::string result =
        "({ " + *current_return_c_type_get(cx) + " " + temp + " = " + text + "; ";
    for (const StructField* field : copied) {
        const std::string place = temp + "." + field->c_name;
        result += place + " = " + struct_field_copy_text(cx, *field, place) + "; ";
    }
    return result + temp + "; })";
}

// A returned value as it was given: a name as it is (the caller takes it
// over), anything else as a value of its own.
void emit_returned_as_given(GenerationContext& cx, CSink& out, const Expr& value) {
    if (value.is<Expr::Ident>()) return emit_expr(cx, out, value);
    emit_owned_value(cx, out, value);
}

void emit_returned_holder(GenerationContext& cx, CSink& out, const Expr& value) {
    if (auto converted = with_declared_payload(cx, value))
        return emit_owned_value(cx, out, *converted);
    emit_returned_as_given(cx, out, value);
}

// Whether the function being written returns a number, Bool or Char: a
// value holding no String, box or vector block for its caller to own, and
// none of a payload type to convert.
bool returns_plain_value(GenerationContext& cx) {
    const front::Type* type = current_return_type_find(cx);
    if (!type) return false;
    switch (type->kind()) {
        case front::TypeKind::Int:
        case front::TypeKind::Float:
        case front::TypeKind::Bool:
        case front::TypeKind::Char:
            return true;
        default:
            return false;
    }
}

// The Option or Result type the function returns when the returned value's
// payload box may be held elsewhere (a name, a field, an element) and is
// copied for the caller, who owns the boxes a function gives it.
std::optional<front::Type> reboxed_return_type(GenerationContext& cx, const Expr& value) {
    if (inside_lambda(cx)) return std::nullopt;
    auto type = current_return_type_get(cx);
    if (!type || !boxed_sides(cx, *type) || is_fresh_payload_box(cx, value)) return std::nullopt;
    return type;
}

}  // namespace

void emit_owned_string(GenerationContext& cx, CSink& out, const Expr& value) {
    if (is_fresh_string(cx, value)) return emit_expr(cx, out, value);
    if (emit_owned_branch_string(cx, out, value)) return;
    out << "rt_string_copy(";
    emit_expr(cx, out, value);
    out << ")";
}

void emit_returned_value(GenerationContext& cx, CSink& out, const Expr& value) {
    // A closure's `return` leaves the closure, which gives its own text; the
    // function around it and what it returns play no part.
    if (inside_string_lambda(cx)) return emit_owned_string(cx, out, value);
    if (inside_lambda(cx)) return emit_expr(cx, out, value);
    if (returns_plain_value(cx)) return emit_returned_as_given(cx, out, value);
    const std::string returned = current_return_c_type_get(cx).value_or("");
    refuse_option_as_vector(cx, returned, value);
    // By the declared result's type where the function has one.
    const std::optional<front::Type> declared_result = current_return_type_get(cx);
    KindOfValue result = declared_result ? type_value_kind(cx, *declared_result) : KindOfValue{};
    if (!result.known()) result = c_value_kind(returned);
    // The caller counts itself a holder of a tree it is given: a tree
    // another holder keeps is counted once more for it.
    if (declared_result && takes_tree_by_value(cx, *declared_result))
        return emit_returned_tree(cx, out, value);
    if (!result.pointer) {
        if (result.is(ValueKind::String)) return emit_returned_string(cx, out, value);
        if (result.is(ValueKind::Vector)) return emit_returned_vector(cx, out, value);
        if (result.is(ValueKind::Map)) return emit_returned_map(cx, out, value);
    }
    // The caller owns the Strings in the boxes it is given too, and what a
    // value of the program's enum there holds: one not made for the return
    // is copied into the function's own box.
    if (const auto declared = current_return_type_get(cx); declared &&
                                                           payload_owned_sides(cx, *declared).any() &&
                                                           !gives_own_payload_strings(cx, value)) {
        StringSink holder;
        emit_returned_holder(cx, holder, value);
        std::string text = holder.text();
        if (const auto type = reboxed_return_type(cx, value))
            text = payload_reboxed_text(cx, *type, text);
        return void(out << payload_owned_copied_text(cx, *declared, text));
    }
    if (const auto type = reboxed_return_type(cx, value)) {
        StringSink holder;
        emit_returned_holder(cx, holder, value);
        return void(out << payload_reboxed_text(cx, *type, holder.text()));
    }
    // The caller owns what a value of the program's enum it is given holds
    // (its Strings, the enums in it): a value not made for the return of
    // new Strings, nor given by a call of the program's function, is copied.
    if (const auto declared = current_return_type_get(cx);
        declared && enum_holds_released_parts(cx, *declared)) {
        StringSink holder;
        emit_returned_holder(cx, holder, value);
        const bool own = every_chosen_value(
            value, [&](const Expr& leaf) { return is_fresh_enum_of_new_strings(cx, leaf); });
        const auto copied = own ? std::nullopt : enum_copied_text(cx, *declared, holder.text());
        return void(out << (copied ? *copied : holder.text()));
    }
    // The caller owns the parts of a struct it is given that its release
    // helper frees too: one not made for the return is copied.
    if (const std::vector<StructField> fields = returned_struct_released_fields(cx);
        !fields.empty()) {
        StringSink holder;
        emit_returned_holder(cx, holder, value);
        return void(out << struct_parts_copied_text(cx, value, fields, holder.text()));
    }
    // A tuple the function returns holds its elements as the declared type
    // says: an Int element given where a Float is declared is made one.
    const std::optional<front::Type> declared = current_return_type_get(cx);
    const front::Type* given = declared && declared->is<front::Type::Tuple>() && !inside_lambda(cx)
                                   ? recorded_type(cx, value)
                                   : nullptr;
    // A tuple whose payloads already take the declared type is left as is.
    const bool converted = given && !(*given == *declared) && !with_declared_payload(cx, value);
    // The caller owns the boxes of a tuple it is given: one the function did
    // not make here is copied.
    const bool reboxed = declared && declared->is<front::Type::Tuple>() && !inside_lambda(cx) &&
                         !is_fresh_tuple(cx, value) && tuple_box_mask(*declared) != 0;
    // And the Strings in them: one not made for the return is copied.
    const bool strings = declared && declared->is<front::Type::Tuple>() && !inside_lambda(cx) &&
                         !gives_own_tuple_strings(cx, value);
    if (!converted && !reboxed && !strings) return emit_returned_holder(cx, out, value);
    StringSink holder;
    emit_returned_holder(cx, holder, value);
    std::string text = holder.text();
    if (converted) text = converted_value_text(cx, *given, *declared, text);
    if (reboxed) text = tuple_reboxed_text(cx, *declared, text);
    if (strings) text = tuple_strings_copied_text(cx, *declared, text);
    out << text;
}

}  // namespace vyr::codegen

namespace vyr::codegen {
namespace {

using front::Slot;

// How a place is used where it stands: only read; changed (or handed on
// where it may be changed or kept); or kept as the function's result, where
// a name on its own leaves uncopied.
enum class Use { Read, Change, Keep };

class ParamSurvey {
  public:
    ParamSurvey(GenerationContext& cx, const std::string& name) : cx_(cx), name_(name) {}

    bool needs_copy(const Expr& body) {
        push(&body, Use::Read);
        return run();
    }

    bool needs_copy(const std::vector<Stmt>& body) {
        stmts(body, Use::Read);
        return run();
    }

  private:
    GenerationContext& cx_;
    bool run() {
        while (!work_.empty() && !found_) {
            const Item item = work_.back();
            work_.pop_back();
            in_lambda_ = item.in_lambda;
            visit(*item.expr, item.use);
        }
        return found_;
    }

    struct Item {
        const Expr* expr;
        Use use;
        bool in_lambda;  // a closure may keep what it uses
    };
    const std::string& name_;
    std::vector<Item> work_;
    bool in_lambda_ = false;
    bool found_ = false;

    void push(const Expr* expr, Use use) { work_.push_back({expr, use, in_lambda_}); }

    // A statement list whose last value is used as `tail`.
    void stmts(const std::vector<Stmt>& list, Use tail) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Use last = i + 1 == list.size() ? tail : Use::Read;
            front::for_each_child(list[i], [&](const front::Child& child) {
                push(child.expr, statement_part_use(list[i], child.slot, last));
            });
        }
    }

    // The use of an expression a statement holds; `last` is the use of an
    // expression statement's value.
    static Use statement_part_use(const Stmt& stmt, Slot slot, Use last) {
        switch (slot) {
            case Slot::Bound:  // a `let` copies a shared vector; a tuple's names bind its parts
                return stmt.is<Stmt::LetTuple>() ? Use::Change : Use::Read;
            case Slot::Statement:
                return last;
            case Slot::Returned:
                return Use::Keep;
            case Slot::Target:
                return Use::Change;
            default:
                return Use::Read;
        }
    }

    // The use of a call's argument at `position`: read when the callee only
    // looks at it or is a function of the program taking it by value (which
    // copies it itself when it needs to), else changed.
    Use call_argument(const Expr::Call& call, std::size_t position) {
        const auto* callee = call.callee->get_if<Expr::Ident>();
        if (!callee) return Use::Change;
        const std::string& f = callee->name;
        if (is_print_call(cx_, f) || f == "vec") {
            return Use::Read;  // a vector literal copies what it stores
        }
        if (f == "push") return position == 0 ? Use::Change : Use::Read;
        const auto* params = fn_params_find(cx_, f);
        if (!params) {
            // A builtin that only reads its arguments.
            const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::None, f);
            return row && row->effect == sema::BuiltinEffect::Reads && row->keeps_nothing()
                       ? Use::Read
                       : Use::Change;
        }
        if (position >= params->size()) return Use::Change;
        const front::Type& param = (*params)[position];
        return param.is<front::Type::Ref>() || param.is<front::Type::Ptr>() ? Use::Change
                                                                            : Use::Read;
    }

    // The use of an operand of Unary, Await, Try or Cast.
    static Use operand_use(const Expr& parent, Use use) {
        if (const auto* unary = parent.get_if<Expr::Unary>()) {
            if (unary->op == front::UnaryOp::Deref) return use;
            return unary->op == front::UnaryOp::RefMut ? Use::Change : Use::Read;
        }
        return parent.is<Expr::Cast>() ? Use::Read : Use::Change;
    }

    Use argument_use(const Expr& parent, const Expr& arg) {
        if (const auto* call = parent.get_if<Expr::Call>()) {
            return call_argument(*call, static_cast<std::size_t>(&arg - call->args.data()));
        }
        // `Vec.from_slice(v)` copies the elements it is given, and
        // `String.from_utf8(v)` reads its bytes.
        if (!type_function_called(cx_, parent).empty()) return Use::Read;
        // A builtin keeping no argument; a vector stores a block of its own
        // of a vector pushed or inserted (see copied_into_holder).
        const sema::Builtin* row = recorded_method_row(cx_, parent.as<Expr::MethodCall>());
        if (!row) return Use::Change;
        if (row->effect == sema::BuiltinEffect::Stores)
            return row->receiver == sema::BuiltinReceiver::Vec ? Use::Read : Use::Change;
        return row->gives != sema::BuiltinGives::Argument && !row->takes_function() ? Use::Read
                                                                                    : Use::Change;
    }

    // The use of a method's receiver, the call itself used as `use`: a
    // builtin giving back the receiver itself passes the use on; one that
    // only reads it (its result holding no part of its block) reads it.
    Use receiver_use(const Expr& parent, Use use) {
        const sema::Builtin* row = recorded_method_row(cx_, parent.as<Expr::MethodCall>());
        if (!row) return Use::Change;
        if (row->gives == sema::BuiltinGives::Whole && !row->mutates()) return use;
        return row->effect == sema::BuiltinEffect::Reads ? Use::Read : Use::Change;
    }

    // The use of the child expression in `slot` of `parent`, itself used as `use`.
    Use part_use(const Expr& parent, Slot slot, const Expr& child, Use use) {
        switch (slot) {
            case Slot::Operand:
                return operand_use(parent, use);
            case Slot::Receiver:
                return receiver_use(parent, use);
            case Slot::Argument:
                return argument_use(parent, child);
            case Slot::Object:  // a slice keeps the block it views
                if (parent.is<Expr::Slice>()) return Use::Change;
                return use == Use::Change ? Use::Change : Use::Read;
            case Slot::ArmBody:
                return use;
            case Slot::Returned:
            case Slot::Broken:  // the loop's value, which may be kept
                return Use::Keep;
            case Slot::Matched:  // its patterns bind names to parts of it
            case Slot::Target:
            case Slot::Element:
            case Slot::Body:  // a closure may keep what it uses
                return Use::Change;
            case Slot::Left:
            case Slot::Right:
            case Slot::Callee:
            case Slot::Cond:
            case Slot::Iter:
            case Slot::Guard:
            case Slot::Value:
            case Slot::Index:
            case Slot::Start:
            case Slot::End:
            case Slot::FieldValue:
            case Slot::Count:
                return Use::Read;
            case Slot::Pattern:  // not an expression
            case Slot::Branch:
            case Slot::LoopBody:
            case Slot::Stmts:
            case Slot::Bound:
            case Slot::Statement:
                break;
        }
        return Use::Read;
    }

    void visit(const Expr& expr, Use use) {
        if (const auto* ident = expr.get_if<Expr::Ident>()) {
            if (ident->name == name_ && (use != Use::Read || in_lambda_)) found_ = true;
            return;
        }
        if (expr.is<Expr::Lambda>()) in_lambda_ = true;
        front::for_each_child(expr, [&](const front::Child& child) {
            if (child.expr) {
                push(child.expr, part_use(expr, child.slot, *child.expr, use));
            } else if (child.stmts) {
                // A loop's body is run for its effects; a branch's or block's value is used as
                // `expr`.
                stmts(*child.stmts, child.slot == Slot::LoopBody ? Use::Read : use);
            }
        });
    }
};

}  // namespace

bool vec_param_needs_copy(GenerationContext& cx, const std::string& name, const Expr& body) {
    return ParamSurvey(cx, name).needs_copy(body);
}

bool vec_param_needs_copy(GenerationContext& cx, const std::string& name,
                          const std::vector<Stmt>& body) {
    return ParamSurvey(cx, name).needs_copy(body);
}

}  // namespace vyr::codegen
