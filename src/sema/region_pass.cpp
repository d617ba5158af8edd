// The region pass.
//
// The arena is destroyed on every path out of the function: before every
// `return` of the function's own body, however deep it stands, and after the
// last statement unless that is a `return`. Returns inside a closure leave
// the closure, not the function, and are left alone; so are returns inside
// the value of a return, which run after that return's destroy statement.
//
// The search for nested returns uses a work list: operator and call chains
// can be as long as the input.
#include "sema/region_pass.h"

#include "front/ast_children.h"

namespace vyr::sema {

using front::Expr;
using front::Stmt;

namespace {

Stmt arena_statement() {
    return Stmt::Let{"__arena", std::nullopt,
                     Expr::Call{front::make_box(Expr(Expr::Ident{"arena_create"})), {}, {}}, false};
}

Stmt destroy_statement() {
    std::vector<Expr> args;
    args.push_back(Expr::Ident{"__arena"});
    return Stmt::Expr{
        Expr::Call{front::make_box(Expr(Expr::Ident{"arena_destroy"})), {}, std::move(args)}};
}

// Work list of the nested statement lists and expressions still to rewrite.
struct Rewrite {
    std::vector<std::vector<Stmt>*> lists;
    std::vector<Expr*> exprs;

    void stmts(std::vector<Stmt>& list) { lists.push_back(&list); }
};

// A return written as an expression (a match arm's `=> return x`) becomes a
// block that destroys the arena and then returns.
void wrap_return(Expr& expr) {
    std::vector<Stmt> stmts;
    stmts.push_back(destroy_statement());
    stmts.push_back(Stmt::Return{std::move(expr.as<Expr::Return>().value)});
    expr = Expr::Block{std::move(stmts)};
}

// Queues the children of an expression: any of them can hold a return of
// the function. Patterns hold none.
void queue_children(Rewrite& work, Expr& expr) {
    front::for_each_child(expr, [&](const front::MutableChild& child) {
        if (child.expr) work.exprs.push_back(child.expr);
        if (child.stmts) work.stmts(*child.stmts);
    });
}

// Rewrites one statement list: a destroy statement before each return, and
// the statements' expressions queued for their own nested returns.
void place_destroys(Rewrite& work, std::vector<Stmt>& list) {
    std::vector<Stmt> out;
    out.reserve(list.size());
    for (Stmt& stmt : list) {
        if (stmt.is<Stmt::Return>()) out.push_back(destroy_statement());
        out.push_back(std::move(stmt));
    }
    list = std::move(out);
    for (Stmt& stmt : list) {
        if (stmt.is<Stmt::Return>()) continue;  // its value's returns leave after this one
        front::for_each_child(
            stmt, [&](const front::MutableChild& child) { work.exprs.push_back(child.expr); });
    }
}

void rewrite_nested(std::vector<Stmt>& body) {
    Rewrite work;
    work.stmts(body);
    while (!work.lists.empty() || !work.exprs.empty()) {
        if (!work.lists.empty()) {
            std::vector<Stmt>* list = work.lists.back();
            work.lists.pop_back();
            place_destroys(work, *list);
            continue;
        }
        Expr* expr = work.exprs.back();
        work.exprs.pop_back();
        if (expr->is<Expr::Return>()) {
            wrap_return(*expr);
        } else if (!expr->is<Expr::Lambda>()) {
            queue_children(work, *expr);
        }
    }
}

}  // namespace

std::vector<front::Item> analyze_regions(const std::vector<front::Item>& items) {
    std::vector<front::Item> out;
    out.reserve(items.size());
    for (const front::Item& item : items) {
        out.push_back(item);
        if (auto* function = out.back().get_if<front::Item::Function>()) {
            function->body = insert_arena_scope(std::move(function->body));
        }
    }
    return out;
}

Expr insert_arena_scope(Expr body) {
    std::vector<Stmt> stmts;
    if (auto* block = body.get_if<Expr::Block>()) stmts = std::move(block->stmts);
    const bool ends_in_return = !stmts.empty() && stmts.back().is<Stmt::Return>();
    rewrite_nested(stmts);
    std::vector<Stmt> out;
    out.reserve(stmts.size() + 2);
    out.push_back(arena_statement());
    for (Stmt& stmt : stmts) out.push_back(std::move(stmt));
    if (!ends_in_return) out.push_back(destroy_statement());
    return Expr::Block{std::move(out)};
}

}  // namespace vyr::sema
