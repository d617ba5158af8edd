// Which String locals of a function own their text alone, so that assigning
// a new value may free the old one. Strings are passed and stored by value
// (the structure copied, the text shared), so freeing is safe only where no
// copy of the local's value can outlive it: the local is declared once, by a
// `let` whose value is freshly made, every assignment to it gives a freshly
// made value, and every read of it is one that copies or only looks at the
// text (an operand of an operator, printed, measured, indexed or sliced).
#include "codegen/string_owner.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vyr::codegen {
namespace {

using front::BinOp;
using front::Expr;
using front::Pattern;
using front::Stmt;

struct NameFacts {
    int lets = 0;                // `let` declarations of the name
    bool fresh_lets = true;      // every one of them with a fresh value
    bool other_binding = false;  // bound some other way (loop, pattern, parameter, tuple)
    bool retained = false;       // read where a copy of the value may be kept
    bool stale_assign = false;   // assigned a value that is not freshly made
};

// What the survey saw of a name, in the order it saw it. The facts are
// worked out from these only when some `let` gives a fresh string, which
// most functions have none of.
enum class Event { FreshLet, StaleLet, OtherBinding, Retained, StaleAssign };

class Survey {
  public:
    std::vector<std::pair<const std::string*, Event>> events;
    bool any_fresh_let = false;

    void note(const std::string& name, Event event) {
        if (event == Event::FreshLet) any_fresh_let = true;
        events.emplace_back(&name, event);
    }

    void run(const std::vector<Stmt>& body) {
        work_.reserve(64);
        stmts(body);
        // The function's value leaves with the function: after it no
        // assignment runs that could free it.
        if (!body.empty()) {
            if (const auto* tail = body.back().get_if<Stmt::Expr>()) {
                if (tail->expr.is<Expr::Ident>()) work_.back().retaining = false;
            }
        }
        while (!work_.empty()) {
            const Item item = work_.back();
            work_.pop_back();
            in_lambda_ = item.in_lambda;
            visit(*item.expr, item.retaining);
        }
    }

  private:
    struct Item {
        const Expr* expr;
        bool retaining;  // a read of a name here may keep a copy
        bool in_lambda;  // inside a closure, whose returns its caller keeps
    };
    std::vector<Item> work_;
    bool in_lambda_ = false;

    void push(const Expr& expr, bool retaining = true) {
        work_.push_back({&expr, retaining, in_lambda_});
    }
    void push(const front::Box<Expr>& expr, bool retaining = true) {
        if (expr) push(*expr, retaining);
    }

    void stmts(const std::vector<Stmt>& list) {
        for (const Stmt& stmt : list) {
            if (const auto* let = stmt.get_if<Stmt::Let>()) {
                note(let->name, is_fresh_string(let->value) ? Event::FreshLet : Event::StaleLet);
                push(let->value);
            } else if (const auto* tuple = stmt.get_if<Stmt::LetTuple>()) {
                for (const std::string& name : tuple->names) note(name, Event::OtherBinding);
                push(tuple->value);
            } else if (const auto* e = stmt.get_if<Stmt::Expr>()) {
                push(e->expr);
            } else if (const auto* ret = stmt.get_if<Stmt::Return>()) {
                push(ret->value, in_lambda_);  // returned, not kept beside the local
            } else if (const auto* deref = stmt.get_if<Stmt::DerefAssign>()) {
                push(deref->target), push(deref->value);
            }
        }
    }

    void bind_pattern(const Pattern& pattern) {
        std::vector<const Pattern*> pending{&pattern};
        while (!pending.empty()) {
            const Pattern* p = pending.back();
            pending.pop_back();
            if (const auto* ident = p->get_if<Pattern::Ident>()) {
                note(ident->name, Event::OtherBinding);
            } else if (const auto* tuple = p->get_if<Pattern::Tuple>()) {
                for (const Pattern& element : tuple->elements) pending.push_back(&element);
            } else if (const auto* fields = p->get_if<Pattern::Struct>()) {
                for (const auto& field : fields->fields) pending.push_back(&field.second);
            } else if (const auto* variant = p->get_if<Pattern::TupleStruct>()) {
                for (const Pattern& sub : variant->subpatterns) pending.push_back(&sub);
            } else if (const auto* alternatives = p->get_if<Pattern::Or>()) {
                for (const Pattern& alt : alternatives->alternatives) pending.push_back(&alt);
            }
        }
    }

    void branches(const std::vector<front::ElseIfBranch>& links,
                  const std::optional<std::vector<Stmt>>& else_body) {
        for (const front::ElseIfBranch& link : links) {
            bind_pattern(link.pattern);
            push(link.cond);
            stmts(link.body);
        }
        if (else_body) stmts(*else_body);
    }

    void visit(const Expr& expr, bool retaining) {
        if (expr.is<Expr::Literal>()) return;  // binds and reads no name
        if (const auto* ident = expr.get_if<Expr::Ident>()) {
            if (retaining) note(ident->name, Event::Retained);
        } else if (const auto* binary = expr.get_if<Expr::Binary>()) {
            // An operator copies (concatenation) or only compares its operands.
            push(binary->left, false), push(binary->right, false);
        } else if (const auto* call = expr.get_if<Expr::Call>()) {
            const auto* callee = call->callee->get_if<Expr::Ident>();
            const bool looks = callee && (callee->name == "print" || callee->name == "println" ||
                                          callee->name == "eprintln" || callee->name == "len");
            push(call->callee);
            for (const Expr& arg : call->args) push(arg, !looks);
        } else if (const auto* method = expr.get_if<Expr::MethodCall>()) {
            push(method->receiver);
            for (const Expr& arg : method->args) push(arg);
        } else if (const auto* assign = expr.get_if<Expr::Assign>()) {
            if (!is_fresh_string(*assign->value)) note(assign->name, Event::StaleAssign);
            push(assign->value);
        } else if (const auto* index = expr.get_if<Expr::Index>()) {
            push(index->object, false), push(index->index);
        } else if (const auto* slice = expr.get_if<Expr::Slice>()) {
            push(slice->object, false), push(slice->start), push(slice->end);
        } else if (const auto* unary = expr.get_if<Expr::Unary>()) {
            push(unary->operand);
        } else if (const auto* await = expr.get_if<Expr::Await>()) {
            push(await->operand);
        } else if (const auto* try_expr = expr.get_if<Expr::Try>()) {
            push(try_expr->operand);
        } else if (const auto* cast = expr.get_if<Expr::Cast>()) {
            push(cast->operand);
        } else if (const auto* branch = expr.get_if<Expr::If>()) {
            push(branch->cond);
            stmts(branch->then_body);
            branches(branch->else_ifs, branch->else_body);
        } else if (const auto* iflet = expr.get_if<Expr::IfLet>()) {
            bind_pattern(iflet->pattern);
            push(iflet->value);
            stmts(iflet->then_body);
            branches(iflet->else_ifs, iflet->else_body);
        } else if (const auto* loop = expr.get_if<Expr::While>()) {
            push(loop->cond);
            stmts(loop->body);
        } else if (const auto* loop = expr.get_if<Expr::WhileLet>()) {
            bind_pattern(loop->pattern);
            push(loop->value);
            stmts(loop->body);
        } else if (const auto* loop = expr.get_if<Expr::For>()) {
            for (const std::string& name : loop->vars) note(name, Event::OtherBinding);
            push(loop->iter);
            stmts(loop->body);
        } else if (const auto* loop = expr.get_if<Expr::Loop>()) {
            stmts(loop->body);
        } else if (const auto* match = expr.get_if<Expr::Match>()) {
            push(match->scrutinee);
            for (const front::MatchArm& arm : match->arms) {
                bind_pattern(arm.pattern);
                push(arm.guard);
                push(arm.body);
            }
        } else if (const auto* block = expr.get_if<Expr::Block>()) {
            stmts(block->stmts);
        } else if (const auto* ret = expr.get_if<Expr::Return>()) {
            push(ret->value, in_lambda_);
        } else if (const auto* assign = expr.get_if<Expr::IndexAssign>()) {
            push(assign->object), push(assign->index), push(assign->value);
        } else if (const auto* assign = expr.get_if<Expr::FieldAssign>()) {
            push(assign->object), push(assign->value);
        } else if (const auto* field = expr.get_if<Expr::Field>()) {
            push(field->object);
        } else if (const auto* lit = expr.get_if<Expr::StructLit>()) {
            for (const auto& field : lit->fields) push(field.second);
        } else if (const auto* lambda = expr.get_if<Expr::Lambda>()) {
            for (const front::Param& param : lambda->params) {
                note(param.name, Event::OtherBinding);
            }
            in_lambda_ = true;
            push(lambda->body);
        } else if (const auto* range = expr.get_if<Expr::Range>()) {
            push(range->start), push(range->end);
        } else if (const auto* tuple = expr.get_if<Expr::Tuple>()) {
            for (const Expr& element : tuple->elements) push(element);
        } else if (const auto* repeat = expr.get_if<Expr::ArrayRepeat>()) {
            push(repeat->value), push(repeat->count);
        } else if (const auto* deref = expr.get_if<Expr::DerefAssign>()) {
            push(deref->target), push(deref->value);
        }
    }
};

}  // namespace

bool is_fresh_string(const Expr& value) {
    if (const auto* literal = value.get_if<Expr::Literal>()) {
        return literal->value.kind() == front::LiteralKind::String;
    }
    // Given to a String, `+` is a concatenation, which makes a new string.
    const auto* binary = value.get_if<Expr::Binary>();
    return binary && binary->op == BinOp::Add;
}

std::vector<std::string> sole_owner_strings(const std::vector<front::Param>& params,
                                            const std::vector<Stmt>& body) {
    Survey survey;
    for (const front::Param& param : params) survey.note(param.name, Event::OtherBinding);
    survey.run(body);
    if (!survey.any_fresh_let) return {};  // no name is declared by a fresh `let`
    std::unordered_map<std::string_view, NameFacts> facts;
    for (const auto& [name, event] : survey.events) {
        NameFacts& f = facts[*name];
        switch (event) {
            case Event::FreshLet:
                ++f.lets;
                break;
            case Event::StaleLet:
                ++f.lets;
                f.fresh_lets = false;
                break;
            case Event::OtherBinding:
                f.other_binding = true;
                break;
            case Event::Retained:
                f.retained = true;
                break;
            case Event::StaleAssign:
                f.stale_assign = true;
                break;
        }
    }
    std::vector<std::string> owners;
    for (const auto& [name, f] : facts) {
        if (f.lets == 1 && f.fresh_lets && !f.other_binding && !f.retained && !f.stale_assign) {
            owners.emplace_back(name);
        }
    }
    std::sort(owners.begin(), owners.end());
    return owners;
}

}  // namespace vyr::codegen
