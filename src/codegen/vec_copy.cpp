// Copies of vectors. A VyrVec is a small structure whose element block is on
// the heap; copying the structure shares the block, and a push through one
// copy that grows it frees the block the other copies still read. So where a
// vector value gets a new owner (a `let`, an assignment, a by-value argument,
// a returned field, a struct field, an element of another vector) and the
// value is still reached through its old owner, the generated C takes a copy
// of the elements with rt_vec_clone. A struct that holds vectors (in its own
// fields or those of the structs it holds) is copied the same way, each of
// its vectors cloned. A fresh value (a literal, `Vec.new()`, a call's
// result, a field of a temporary) has no other owner and is used as it is,
// so programs that never copy a vector get the C they always had.
#include "codegen/vec_copy.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"
#include "codegen/tables.h"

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
bool reads_storage(const Expr* expr) {
    while (expr) {
        if (expr->is<Expr::Ident>()) return true;
        if (const auto* unary = expr->get_if<Expr::Unary>()) {
            return unary->op == front::UnaryOp::Deref;
        }
        if (const auto* field = expr->get_if<Expr::Field>()) {
            if (is_pointer_text(infer_c_type(*field->object, ""))) return true;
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
bool may_yield_storage(const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::If:
        case front::ExprKind::IfLet:
        case front::ExprKind::Match:
        case front::ExprKind::Block:
        case front::ExprKind::MethodCall:
            break;
        default:  // one value, answered without a worklist
            return reads_storage(&expr);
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
        } else if (reads_storage(value)) {
            return true;
        }
    }
    return false;
}

// Structs hold structs only by value, so nesting ends; the bound keeps a
// malformed table from looping.
constexpr int kMaxStructNesting = 64;

// Appends the paths (".items", ".inner.items") of the vectors a value of the
// C type `c_type` holds in its fields and in the fields of structs it holds.
void collect_vector_paths(const std::string& c_type, const std::string& prefix, int depth,
                          std::vector<std::string>& paths) {
    if (depth > kMaxStructNesting) return;
    const FieldList* fields = struct_defs_find(c_type);
    if (!fields) return;
    for (const auto& [name, type] : *fields) {
        const std::string field_type(c_type_name(type));
        const std::string path = prefix + "." + c_ident(name);
        if (field_type == "VyrVec") {
            paths.push_back(path);
        } else if (field_type != c_type) {
            collect_vector_paths(field_type, path, depth + 1, paths);
        }
    }
}

// How a value that shares storage is copied: a vector by rt_vec_clone, a
// struct by cloning each vector it holds (`paths`); nothing else needs it.
struct CopyForm {
    bool vector = false;
    std::string struct_type;
    std::vector<std::string> paths;
    bool needed() const { return vector || !paths.empty(); }
};

CopyForm copy_form_of_type(const std::string& c_type) {
    CopyForm form;
    if (c_type == "VyrVec") {
        form.vector = true;
    } else if (!c_type.empty() && !is_pointer_text(c_type)) {
        collect_vector_paths(c_type, "", 0, form.paths);
        form.struct_type = c_type;
    }
    return form;
}

CopyForm copy_form(const Expr& value) {
    // The shape is looked at first: most values are fresh, and for them no
    // type is worked out.
    if (!may_yield_storage(value)) return {};
    return copy_form_of_type(infer_c_type(value, ""));
}

// The copy of `text` in the given form.
std::string copied_text(const CopyForm& form, const std::string& text) {
    if (form.vector) return "rt_vec_clone(" + text + ")";
    const std::string temp = "_sc_" + std::to_string(temp_counter_next());
    std::string copy = "({ " + form.struct_type + " " + temp + " = " + text + "; ";
    for (const std::string& path : form.paths) {
        copy += temp + path + " = rt_vec_clone(" + temp + path + "); ";
    }
    return copy + temp + "; })";
}

}  // namespace

bool may_share_storage(const Expr& value) {
    return may_yield_storage(value);
}

bool shares_vec_storage(const Expr& value) {
    return copy_form(value).needed();
}

std::string owned_value_text(const Expr& value, const std::string& text) {
    const CopyForm form = copy_form(value);
    return form.needed() ? copied_text(form, text) : text;
}

void emit_owned_value(CSink& out, const Expr& value) {
    const CopyForm form = copy_form(value);
    if (!form.needed()) return emit_expr(out, value);
    out << copied_text(form, render_expr(value));
}

std::vector<std::string> owning_copy_statements(const std::string& c_name,
                                                const std::string& c_type) {
    const CopyForm form = copy_form_of_type(c_type);
    std::vector<std::string> statements;
    if (form.vector) statements.push_back(c_name + " = rt_vec_clone(" + c_name + ");");
    for (const std::string& path : form.paths) {
        statements.push_back(c_name + path + " = rt_vec_clone(" + c_name + path + ");");
    }
    return statements;
}

void emit_returned_value(CSink& out, const Expr& value) {
    refuse_option_as_vector(current_return_c_type_get().value_or(""), value);
    if (auto converted = with_declared_payload(value)) return emit_owned_value(out, *converted);
    if (value.is<Expr::Ident>()) return emit_expr(out, value);
    emit_owned_value(out, value);
}

}  // namespace vyr::codegen

namespace vyr::codegen {
namespace {

// How a place is used where it stands: only read; changed (or handed on
// where it may be changed or kept); or kept as the function's result, where
// a name on its own leaves uncopied.
enum class Use { Read, Change, Keep };

bool is_one_of(const std::string& name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

// Vector methods that neither change the receiver nor keep its block.
bool reads_receiver(const std::string& method) {
    return is_one_of(method, {"len", "is_empty", "get", "first", "last", "contains", "iter",
                              "clone", "filter", "join", "to_owned"});
}

class ParamSurvey {
  public:
    explicit ParamSurvey(const std::string& name) : name_(name) {}

    bool needs_copy(const Expr& body) {
        push(&body, Use::Read);
        return run();
    }

    bool needs_copy(const std::vector<Stmt>& body) {
        stmts(body, Use::Read);
        return run();
    }

  private:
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

    void push(const Expr* expr, Use use) {
        if (expr) work_.push_back({expr, use, in_lambda_});
    }
    void push(const front::Box<Expr>& expr, Use use) { push(expr.get(), use); }

    // A statement list whose last value is used as `tail`.
    void stmts(const std::vector<Stmt>& list, Use tail) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Stmt& stmt = list[i];
            if (const auto* let = stmt.get_if<Stmt::Let>()) {
                push(&let->value, Use::Read);  // a `let` copies a shared vector
            } else if (const auto* tuple = stmt.get_if<Stmt::LetTuple>()) {
                push(&tuple->value, Use::Change);
            } else if (const auto* e = stmt.get_if<Stmt::Expr>()) {
                push(&e->expr, i + 1 == list.size() ? tail : Use::Read);
            } else if (const auto* ret = stmt.get_if<Stmt::Return>()) {
                push(ret->value, Use::Keep);
            } else if (const auto* deref = stmt.get_if<Stmt::DerefAssign>()) {
                push(&deref->target, Use::Change), push(&deref->value, Use::Read);
            }
        }
    }

    template <typename Branching>
    void branches(const Branching& branching, Use use) {
        stmts(branching.then_body, use);
        for (const front::ElseIfBranch& link : branching.else_ifs) {
            push(&link.cond,
                 link.pattern.template is<front::Pattern::Wildcard>() ? Use::Read : Use::Change);
            stmts(link.body, use);
        }
        if (branching.else_body) stmts(*branching.else_body, use);
    }

    // The use of a call's argument at `position`: read when the callee only
    // looks at it or is a function of the program taking it by value (which
    // copies it itself when it needs to), else changed.
    Use call_argument(const Expr::Call& call, std::size_t position) {
        const auto* callee = call.callee->get_if<Expr::Ident>();
        if (!callee) return Use::Change;
        const std::string& f = callee->name;
        if (is_one_of(f, {"len", "print", "println", "eprint", "eprintln", "vec"})) {
            return Use::Read;  // a vector literal copies what it stores
        }
        if (f == "push") return position == 0 ? Use::Change : Use::Read;
        const auto params = fn_params_get(f);
        if (!params || position >= params->size()) return Use::Change;
        const front::Type& param = (*params)[position];
        return param.is<front::Type::Ref>() || param.is<front::Type::Ptr>() ? Use::Change
                                                                            : Use::Read;
    }

    void visit(const Expr& expr, Use use) {
        if (const auto* ident = expr.get_if<Expr::Ident>()) {
            if (ident->name == name_ && (use != Use::Read || in_lambda_)) found_ = true;
        } else if (const auto* binary = expr.get_if<Expr::Binary>()) {
            push(binary->left, Use::Read), push(binary->right, Use::Read);
        } else if (const auto* unary = expr.get_if<Expr::Unary>()) {
            switch (unary->op) {
                case front::UnaryOp::Deref:
                    return push(unary->operand, use);
                case front::UnaryOp::RefMut:
                    return push(unary->operand, Use::Change);
                default:
                    return push(unary->operand, Use::Read);
            }
        } else if (const auto* call = expr.get_if<Expr::Call>()) {
            push(call->callee, Use::Read);
            for (std::size_t i = 0; i < call->args.size(); ++i) {
                push(&call->args[i], call_argument(*call, i));
            }
        } else if (const auto* method = expr.get_if<Expr::MethodCall>()) {
            const bool reads = reads_receiver(method->method);
            push(method->receiver, reads ? Use::Read : Use::Change);
            const bool copies = reads || method->method == "push";
            for (const Expr& arg : method->args) push(&arg, copies ? Use::Read : Use::Change);
        } else if (const auto* field = expr.get_if<Expr::Field>()) {
            push(field->object, use == Use::Change ? Use::Change : Use::Read);
        } else if (const auto* index = expr.get_if<Expr::Index>()) {
            push(index->object, use == Use::Change ? Use::Change : Use::Read);
            push(index->index, Use::Read);
        } else if (const auto* branch = expr.get_if<Expr::If>()) {
            push(branch->cond, Use::Read);
            branches(*branch, use);
        } else if (const auto* iflet = expr.get_if<Expr::IfLet>()) {
            push(iflet->value, Use::Change);  // its pattern binds names to parts of it
            branches(*iflet, use);
        } else if (const auto* loop = expr.get_if<Expr::While>()) {
            push(loop->cond, Use::Read);
            stmts(loop->body, Use::Read);
        } else if (const auto* loop = expr.get_if<Expr::WhileLet>()) {
            push(loop->value, Use::Change);
            stmts(loop->body, Use::Read);
        } else if (const auto* loop = expr.get_if<Expr::For>()) {
            push(loop->iter, Use::Read);
            stmts(loop->body, Use::Read);
        } else if (const auto* loop = expr.get_if<Expr::Loop>()) {
            stmts(loop->body, Use::Read);
        } else if (const auto* match = expr.get_if<Expr::Match>()) {
            push(match->scrutinee, Use::Change);  // its patterns bind names to parts of it
            for (const front::MatchArm& arm : match->arms) {
                push(arm.guard, Use::Read);
                push(&arm.body, use);
            }
        } else if (const auto* block = expr.get_if<Expr::Block>()) {
            stmts(block->stmts, use);
        } else if (const auto* ret = expr.get_if<Expr::Return>()) {
            push(ret->value, Use::Keep);
        } else if (const auto* assign = expr.get_if<Expr::Assign>()) {
            push(assign->value, Use::Read);
        } else if (const auto* assign = expr.get_if<Expr::IndexAssign>()) {
            push(assign->object, Use::Change), push(assign->index, Use::Read);
            push(assign->value, Use::Read);
        } else if (const auto* assign = expr.get_if<Expr::FieldAssign>()) {
            push(assign->object, Use::Change), push(assign->value, Use::Read);
        } else if (const auto* assign = expr.get_if<Expr::DerefAssign>()) {
            push(assign->target, Use::Change), push(assign->value, Use::Read);
        } else if (const auto* lit = expr.get_if<Expr::StructLit>()) {
            for (const auto& field : lit->fields) push(&field.second, Use::Read);
        } else if (const auto* lambda = expr.get_if<Expr::Lambda>()) {
            in_lambda_ = true;
            push(lambda->body, Use::Change);
        } else if (const auto* cast = expr.get_if<Expr::Cast>()) {
            push(cast->operand, Use::Read);
        } else if (const auto* range = expr.get_if<Expr::Range>()) {
            push(range->start, Use::Read), push(range->end, Use::Read);
        } else if (const auto* slice = expr.get_if<Expr::Slice>()) {
            push(slice->object, Use::Change), push(slice->start, Use::Read);
            push(slice->end, Use::Read);
        } else if (const auto* tuple = expr.get_if<Expr::Tuple>()) {
            for (const Expr& element : tuple->elements) push(&element, Use::Change);
        } else if (const auto* repeat = expr.get_if<Expr::ArrayRepeat>()) {
            push(repeat->value, Use::Change), push(repeat->count, Use::Read);
        } else if (const auto* await = expr.get_if<Expr::Await>()) {
            push(await->operand, Use::Change);
        } else if (const auto* try_expr = expr.get_if<Expr::Try>()) {
            push(try_expr->operand, Use::Change);
        }
    }
};

}  // namespace

bool vec_param_needs_copy(const std::string& name, const Expr& body) {
    return ParamSurvey(name).needs_copy(body);
}

bool vec_param_needs_copy(const std::string& name, const std::vector<Stmt>& body) {
    return ParamSurvey(name).needs_copy(body);
}

}  // namespace vyr::codegen
