// Closure capture analysis.
//
// The walks use a work list instead of recursion: operator, call and method
// chains can be as long as the input (the parser builds them with loops), so
// only the parser's nesting limit bounds recursion, and these walks follow
// chains as well. Children are pushed in reverse, so they are taken in
// source order, exactly as a depth-first recursive walk would take them.
#include "sema/closure_analysis.h"

#include <algorithm>
#include <deque>

#include "sema/expr_children.h"

namespace vyr::sema {

using front::Expr;
using front::Stmt;

namespace {

// Scopes and own-name sets are small: plain vectors, searched in order.
using NameSet = std::vector<std::string>;

bool contains(const NameSet& set, const std::string& name) {
    return std::find(set.begin(), set.end(), name) != set.end();
}

NameSet with_params(NameSet set, const std::vector<front::Param>& params) {
    for (const front::Param& param : params) set.push_back(param.name);
    return set;
}

// A work list of expressions, each with the name set in effect for it.
struct Work {
    const Expr* expr;
    const NameSet* names;
};

void push_reversed(std::vector<Work>& work, const std::vector<const Expr*>& children,
                   const NameSet* names) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back({*it, names});
}

// The captures of one closure body, in order of discovery.
struct CaptureCollection {
    std::vector<Capture> captures;
    bool needs_heap = false;
};

CaptureCollection collect_captures(const Expr& body, const NameSet& scope, const NameSet& own) {
    CaptureCollection result;
    NameSet seen;
    std::deque<NameSet> own_sets;  // stable addresses for nested closures' names
    auto captured = [&](const std::string& name, const NameSet& names) {
        return contains(scope, name) && !contains(names, name) && !contains(seen, name);
    };
    std::vector<Work> work{{&body, &own}};
    while (!work.empty()) {
        const Work item = work.back();
        work.pop_back();
        const Expr& expr = *item.expr;
        if (const auto* ident = expr.get_if<Expr::Ident>()) {
            if (captured(ident->name, *item.names)) {
                seen.push_back(ident->name);
                result.captures.push_back({ident->name, CaptureKind::Read, false});
            }
        } else if (const auto* assign = expr.get_if<Expr::Assign>()) {
            if (captured(assign->name, *item.names)) {
                seen.push_back(assign->name);
                result.needs_heap = true;
                result.captures.push_back({assign->name, CaptureKind::Assigned, false});
            }
            if (assign->value) work.push_back({assign->value.get(), item.names});
        } else if (const auto* lambda = expr.get_if<Expr::Lambda>()) {
            own_sets.push_back(with_params(*item.names, lambda->params));
            if (lambda->body) work.push_back({lambda->body.get(), &own_sets.back()});
        } else {
            push_reversed(work, child_exprs(expr), item.names);
        }
    }
    return result;
}

std::string numbered(const char* prefix, const std::string& function, std::uint64_t number) {
    return prefix + function + "_" + std::to_string(number);
}

// The closure step: numbers the closure and appends its record.
void record_closure(ClosureAnalyzer& analyzer, const Expr::Lambda& lambda, const NameSet& scope,
                    const std::string& function) {
    const std::uint64_t number = ++analyzer.counter;
    ClosureRecord record;
    record.lambda_name = numbered("lambda_", function, number);
    record.env_name = numbered("Env_", function, number);
    record.closure_fn_name = numbered("closure_fn_", function, number);
    record.params = lambda.params;
    if (lambda.body) {
        CaptureCollection found =
            collect_captures(*lambda.body, scope, with_params({}, lambda.params));
        record.captures = std::move(found.captures);
        record.needs_heap = found.needs_heap;
        for (Capture& capture : record.captures) {
            if (!capture_escapes(capture.name, *lambda.body)) continue;
            capture.escapes = true;
            record.needs_heap = true;
        }
    }
    analyzer.records.push_back(std::move(record));
}

void walk_closures(ClosureAnalyzer& analyzer, const Expr& body, const NameSet& scope,
                   const std::string& function) {
    std::deque<NameSet> scopes;  // stable addresses for closures' scopes
    std::vector<Work> work{{&body, &scope}};
    while (!work.empty()) {
        const Work item = work.back();
        work.pop_back();
        if (const auto* lambda = item.expr->get_if<Expr::Lambda>()) {
            record_closure(analyzer, *lambda, *item.names, function);
            scopes.push_back(with_params(*item.names, lambda->params));
            if (lambda->body) work.push_back({lambda->body.get(), &scopes.back()});
        } else {
            push_reversed(work, child_exprs(*item.expr), item.names);
        }
    }
}

void collect_function(ClosureAnalyzer& analyzer, const front::Item::Function& function) {
    walk_closures(analyzer, function.body, with_params({}, function.params), function.name);
}

bool has_param(const Expr::Lambda& lambda, const std::string& name) {
    return std::any_of(lambda.params.begin(), lambda.params.end(),
                       [&](const front::Param& p) { return p.name == name; });
}

// The statements of a block mention the name in a Let, Expr or Return.
bool stmts_mention(const std::vector<Stmt>& stmts, const std::string& name) {
    std::vector<const Expr*> exprs;
    push_stmt_exprs(exprs, stmts);
    return std::any_of(exprs.begin(), exprs.end(),
                       [&](const Expr* e) { return mentions_name(*e, name); });
}

// The kinds the mention test looks into; closures are handled apart. Every
// other kind, While, For, Match, Assign and Index among them, does not
// mention a name.
constexpr front::ExprKind mention_kinds[] = {
    front::ExprKind::Binary,     front::ExprKind::Unary, front::ExprKind::Call,
    front::ExprKind::MethodCall, front::ExprKind::If,    front::ExprKind::Block,
    front::ExprKind::Return,     front::ExprKind::Field, front::ExprKind::StructLit};

}  // namespace

void collect_closures(ClosureAnalyzer& analyzer, const front::Item& item) {
    if (const auto* function = item.get_if<front::Item::Function>()) {
        collect_function(analyzer, *function);
    } else if (const auto* impl = item.get_if<front::Item::Impl>()) {
        for (const front::Item& method : impl->methods) {
            if (const auto* m = method.get_if<front::Item::Function>())
                collect_function(analyzer, *m);
        }
    }
}

bool mentions_name(const Expr& expr, const std::string& name) {
    std::vector<const Expr*> work{&expr};
    while (!work.empty()) {
        const Expr* current = work.back();
        work.pop_back();
        if (const auto* ident = current->get_if<Expr::Ident>()) {
            if (ident->name == name) return true;
        } else if (const auto* lambda = current->get_if<Expr::Lambda>()) {
            if (!has_param(*lambda, name) && lambda->body) work.push_back(lambda->body.get());
        } else {
            std::vector<const Expr*> children = child_exprs(*current, mention_kinds);
            work.insert(work.end(), children.begin(), children.end());
        }
    }
    return false;
}

// Branches and arms are nested in the source, so this recursion is bounded
// by the parser's nesting limit.
bool capture_escapes(const std::string& name, const Expr& body) {
    const Expr* expr = &body;
    while (const auto* lambda = expr->get_if<Expr::Lambda>()) {
        if (has_param(*lambda, name) || !lambda->body) return false;
        expr = lambda->body.get();
    }
    if (const auto* branch = expr->get_if<Expr::If>()) {
        if (stmts_mention(branch->then_body, name)) return true;
        for (const front::ElseIfBranch& link : branch->else_ifs) {
            if (stmts_mention(link.body, name)) return true;
        }
        return branch->else_body && stmts_mention(*branch->else_body, name);
    }
    if (const auto* match = expr->get_if<Expr::Match>()) {
        return std::any_of(match->arms.begin(), match->arms.end(), [&](const front::MatchArm& arm) {
            return capture_escapes(name, arm.body);
        });
    }
    if (const auto* block = expr->get_if<Expr::Block>()) return stmts_mention(block->stmts, name);
    if (const auto* ret = expr->get_if<Expr::Return>()) {
        return ret->value && mentions_name(*ret->value, name);
    }
    return false;
}

}  // namespace vyr::sema
