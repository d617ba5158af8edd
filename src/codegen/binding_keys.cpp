// Binding keys: a walk over a function's body with the names visible at
// each point, as the lowering sees them (binding_keys.h).
#include "codegen/binding_keys.h"

#include <algorithm>

#include "front/ast_children.h"

namespace vyr::codegen {

using front::Expr;
using front::Stmt;

// Two walks: the first lists the names bound; only when some name
// is bound more than once does the second map the texts of those names to
// their bindings. Most functions bind each name once, and their names are
// their keys without a map.
class BindingWalk {
  public:
    BindingWalk(BindingKeys& keys, bool mapping) : keys_(keys), mapping_(mapping) {}

    void function(const std::vector<front::Param>& params, const std::vector<Stmt>& body) {
        open();
        for (const front::Param& param : params) bind(param.name);
        stmts(body);
        close();
    }

  private:
    BindingKeys& keys_;
    const bool mapping_;
    // While mapping: how many bindings of each name bound more than once
    // were met so far, and the names of that kind visible, innermost scope
    // last: each scope lists the names it bound with the keys they hid,
    // restored when it closes.
    std::unordered_map<std::string, int> met_;
    std::unordered_map<std::string, const std::string*> visible_;
    std::vector<std::vector<std::pair<std::string, const std::string*>>> hidden_;
    std::vector<const Expr*> rights_;  // see operands

  public:
    // While counting: every binding's name, in the order met.
    std::vector<std::string_view> bound_;

  private:

    void open() {
        if (mapping_) hidden_.emplace_back();
    }
    void close() {
        if (!mapping_) return;
        for (auto it = hidden_.back().rbegin(); it != hidden_.back().rend(); ++it) {
            if (it->second) {
                visible_[it->first] = it->second;
            } else {
                visible_.erase(it->first);
            }
        }
        hidden_.pop_back();
    }

    // A new binding of the name text `name`, visible from here to the end
    // of the innermost scope.
    void bind(const std::string& name) {
        if (!mapping_) {
            bound_.push_back(name);
            return;
        }
        if (keys_.single(name)) return;
        const int count = ++met_[name];
        const std::string* key = &name;
        if (count > 1) {
            keys_.made_.push_back(name + "#" + std::to_string(count));
            key = &keys_.made_.back();
        }
        keys_.of_[&name] = key;
        const auto found = visible_.find(name);
        hidden_.back().emplace_back(name, found == visible_.end() ? nullptr : found->second);
        visible_[name] = key;
    }

    // The names a pattern binds; a name written in several alternatives of
    // one pattern is one binding.
    void bind_pattern(const front::Pattern& pattern) {
        std::vector<const std::string*> bound;
        front::for_each_bound_name(pattern, [&](const std::string& name) {
            const auto found = std::find_if(bound.begin(), bound.end(),
                                            [&](const std::string* b) { return *b == name; });
            if (found == bound.end()) {
                bind(name);
                bound.push_back(&name);
            } else if (mapping_ && !keys_.single(name)) {
                keys_.of_[&name] = keys_.of_.at(*found);
            }
        });
    }

    // A name read or assigned: the binding visible now, if any.
    void use(const std::string& name) {
        if (visible_.empty()) return;
        const auto found = visible_.find(name);
        if (found != visible_.end()) keys_.of_[&name] = found->second;
    }

    void stmts(const std::vector<Stmt>& list) {
        open();
        for (const Stmt& stmt : list) this->stmt(stmt);
        close();
    }

    void stmt(const Stmt& s) {
        if (const auto* let = s.get_if<Stmt::Let>()) {
            expr(let->value);
            bind(let->name);
            return;
        }
        if (const auto* let = s.get_if<Stmt::LetTuple>()) {
            expr(let->value);
            for (const std::string& name : let->names) bind(name);
            return;
        }
        front::for_each_child(s, [this](const front::Child& child) { this->child(child); });
    }

    void child(const front::Child& child) {
        if (child.stmts) stmts(*child.stmts);
        if (child.expr) expr(*child.expr);
    }

    // A body of statements run with the names of `pattern` bound.
    void bound_body(const front::Pattern& pattern, const std::vector<Stmt>& body) {
        open();
        bind_pattern(pattern);
        stmts(body);
        close();
    }

    // A chain of operators, however long, walked along its left side
    // without a call per link; its operands in source order.
    // The right operands wait on one stack shared by every chain, each
    // chain's above those of the chains around it, so no chain allocates.
    void operands(const Expr& chain) {
        const std::size_t first = rights_.size();
        const Expr* left = &chain;
        while (const auto* binary = left->get_if<Expr::Binary>()) {
            rights_.push_back(binary->right.operator->());
            left = binary->left.operator->();
        }
        expr(*left);
        for (std::size_t at = rights_.size(); at > first; --at) {
            const Expr* right = rights_[at - 1];
            rights_.resize(at - 1);
            expr(*right);
        }
    }

    void links(const std::vector<front::ElseIfBranch>& links,
               const std::optional<std::vector<Stmt>>& else_body) {
        for (const front::ElseIfBranch& link : links) {
            expr(link.cond);
            bound_body(link.pattern, link.body);
        }
        if (else_body) stmts(*else_body);
    }

    void expr(const Expr& e) {
        if (const auto* ident = e.get_if<Expr::Ident>()) return use(ident->name);
        if (e.is<Expr::Binary>()) return operands(e);
        if (const auto* assign = e.get_if<Expr::Assign>()) {
            expr(*assign->value);
            return use(assign->name);
        }
        if (const auto* if_let = e.get_if<Expr::IfLet>()) {
            expr(*if_let->value);
            bound_body(if_let->pattern, if_let->then_body);
            return links(if_let->else_ifs, if_let->else_body);
        }
        if (const auto* if_ = e.get_if<Expr::If>()) {
            expr(*if_->cond);
            stmts(if_->then_body);
            return links(if_->else_ifs, if_->else_body);
        }
        if (const auto* while_let = e.get_if<Expr::WhileLet>()) {
            expr(*while_let->value);
            return bound_body(while_let->pattern, while_let->body);
        }
        if (const auto* loop = e.get_if<Expr::For>()) {
            expr(*loop->iter);
            open();
            for (const std::string& var : loop->vars) bind(var);
            stmts(loop->body);
            return close();
        }
        if (const auto* match = e.get_if<Expr::Match>()) {
            expr(*match->scrutinee);
            for (const front::MatchArm& arm : match->arms) {
                open();
                bind_pattern(arm.pattern);
                if (arm.guard) expr(*arm.guard);
                expr(arm.body);
                close();
            }
            return;
        }
        if (const auto* lambda = e.get_if<Expr::Lambda>()) {
            open();
            for (const front::Param& param : lambda->params) bind(param.name);
            expr(*lambda->body);
            return close();
        }
        front::for_each_child(e, [this](const front::Child& child) { this->child(child); });
    }
};

void BindingKeys::assign(const std::vector<front::Param>& params,
                         const std::vector<Stmt>& body) {
    clear();
    BindingWalk counting(*this, false);
    counting.function(params, body);
    // The names bound more than once: runs of one name once sorted.
    std::vector<std::string_view>& bound = counting.bound_;
    std::sort(bound.begin(), bound.end());
    for (std::size_t at = 0; at < bound.size();) {
        std::size_t end = at + 1;
        while (end < bound.size() && bound[end] == bound[at]) ++end;
        if (end - at > 1) rebound_.insert(bound[at]);
        at = end;
    }
    if (!rebound_.empty()) BindingWalk(*this, true).function(params, body);
}

}  // namespace vyr::codegen
