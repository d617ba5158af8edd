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

#include "front/ast_children.h"

namespace vyr::codegen {
namespace {

using front::BinOp;
using front::Expr;
using front::Pattern;
using front::Slot;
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
        // The function's value leaves with the function: after it no
        // assignment runs that could free it.
        stmts(body, body.empty() ? nullptr : &body.back());
        while (!work_.empty()) {
            const Item item = work_.back();
            work_.pop_back();
            in_lambda_ = item.in_lambda;
            visit(*item.expr);
        }
    }

  private:
    struct Item {
        const Expr* expr;
        bool in_lambda;  // inside a closure, whose returns its caller keeps
    };
    std::vector<Item> work_;
    bool in_lambda_ = false;

    // The statements of a body; the value of `leaving`, an expression
    // statement, is not kept.
    void stmts(const std::vector<Stmt>& list, const Stmt* leaving = nullptr) {
        for (const Stmt& stmt : list) {
            if (const auto* let = stmt.get_if<Stmt::Let>()) {
                note(let->name, is_fresh_string(let->value) ? Event::FreshLet : Event::StaleLet);
            } else if (const auto* tuple = stmt.get_if<Stmt::LetTuple>()) {
                for (const std::string& name : tuple->names) note(name, Event::OtherBinding);
            }
            front::for_each_child(stmt, [&](const front::Child& child) {
                // A returned value leaves; it is not kept beside the local.
                const bool leaves = child.slot == Slot::Returned
                                        ? !in_lambda_
                                        : child.slot == Slot::Statement && &stmt == leaving;
                read_or_queue(*child.expr, !leaves);
            });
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

    // Whether a read of a name standing in `slot` of `parent` may keep a
    // copy: operators copy or compare their operands; a call that `looks`
    // (printing, measuring) only reads its arguments; indexing and slicing
    // read the text; a value returned from the function leaves with it.
    bool retains(const Expr& parent, Slot slot, bool looks) const {
        switch (slot) {
            case Slot::Left:
            case Slot::Right:
                return false;
            case Slot::Argument:
                return !looks;
            case Slot::Object:
                return parent.is<Expr::Field>();
            case Slot::Returned:
                return in_lambda_;
            default:
                return true;
        }
    }

    static bool only_looks(const Expr& parent) {
        const auto* call = parent.get_if<Expr::Call>();
        const auto* callee = call ? call->callee->get_if<Expr::Ident>() : nullptr;
        return callee && (callee->name == "print" || callee->name == "println" ||
                          callee->name == "eprintln" || callee->name == "len");
    }

    // A name read where `retaining` says a copy may be kept is noted at
    // once, a literal reads nothing, anything else waits in the work list.
    // The facts do not depend on the order of the events.
    void read_or_queue(const Expr& expr, bool retaining) {
        if (expr.is<Expr::Literal>()) return;
        if (const auto* ident = expr.get_if<Expr::Ident>()) {
            if (retaining) note(ident->name, Event::Retained);
            return;
        }
        work_.push_back({&expr, in_lambda_});
    }

    void visit(const Expr& expr) {
        if (const auto* assign = expr.get_if<Expr::Assign>()) {
            if (!is_fresh_string(*assign->value)) note(assign->name, Event::StaleAssign);
        } else if (const auto* loop = expr.get_if<Expr::For>()) {
            for (const std::string& name : loop->vars) note(name, Event::OtherBinding);
        } else if (const auto* lambda = expr.get_if<Expr::Lambda>()) {
            for (const front::Param& param : lambda->params) {
                note(param.name, Event::OtherBinding);
            }
            in_lambda_ = true;
        }
        const bool looks = only_looks(expr);
        front::for_each_child(expr, [&](const front::Child& child) {
            if (child.pattern) {
                bind_pattern(*child.pattern);
            } else if (child.stmts) {
                stmts(*child.stmts);
            } else {
                read_or_queue(*child.expr, retains(expr, child.slot, looks));
            }
        });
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
