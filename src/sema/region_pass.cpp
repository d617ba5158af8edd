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

    void box(front::Box<Expr>& child) {
        if (child) exprs.push_back(child.get());
    }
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

void queue_branches(Rewrite& work, std::vector<front::ElseIfBranch>& links,
                    std::optional<std::vector<Stmt>>& else_body) {
    for (front::ElseIfBranch& link : links) {
        work.exprs.push_back(&link.cond);
        work.stmts(link.body);
    }
    if (else_body) work.stmts(*else_body);
}

// Queues the children of an expression that can hold a return of the
// function; closures are skipped.
void queue_children(Rewrite& work, Expr& expr) {
    front::visit(
        [&](auto& n) {
            using N = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<N, Expr::Binary>) {
                work.box(n.left), work.box(n.right);
            } else if constexpr (std::is_same_v<N, Expr::Unary> || std::is_same_v<N, Expr::Await> ||
                                 std::is_same_v<N, Expr::Try> || std::is_same_v<N, Expr::Cast>) {
                work.box(n.operand);
            } else if constexpr (std::is_same_v<N, Expr::Call> ||
                                 std::is_same_v<N, Expr::MethodCall>) {
                if constexpr (std::is_same_v<N, Expr::Call>) work.box(n.callee);
                if constexpr (std::is_same_v<N, Expr::MethodCall>) work.box(n.receiver);
                for (Expr& arg : n.args) work.exprs.push_back(&arg);
            } else if constexpr (std::is_same_v<N, Expr::If>) {
                work.box(n.cond), work.stmts(n.then_body);
                queue_branches(work, n.else_ifs, n.else_body);
            } else if constexpr (std::is_same_v<N, Expr::IfLet>) {
                work.box(n.value), work.stmts(n.then_body);
                queue_branches(work, n.else_ifs, n.else_body);
            } else if constexpr (std::is_same_v<N, Expr::While>) {
                work.box(n.cond), work.stmts(n.body);
            } else if constexpr (std::is_same_v<N, Expr::WhileLet>) {
                work.box(n.value), work.stmts(n.body);
            } else if constexpr (std::is_same_v<N, Expr::For>) {
                work.box(n.iter), work.stmts(n.body);
            } else if constexpr (std::is_same_v<N, Expr::Loop>) {
                work.stmts(n.body);
            } else if constexpr (std::is_same_v<N, Expr::Match>) {
                work.box(n.scrutinee);
                for (front::MatchArm& arm : n.arms)
                    work.box(arm.guard), work.exprs.push_back(&arm.body);
            } else if constexpr (std::is_same_v<N, Expr::Block>) {
                work.stmts(n.stmts);
            } else if constexpr (std::is_same_v<N, Expr::Assign>) {
                work.box(n.value);
            } else if constexpr (std::is_same_v<N, Expr::IndexAssign>) {
                work.box(n.object), work.box(n.index), work.box(n.value);
            } else if constexpr (std::is_same_v<N, Expr::FieldAssign>) {
                work.box(n.object), work.box(n.value);
            } else if constexpr (std::is_same_v<N, Expr::Field>) {
                work.box(n.object);
            } else if constexpr (std::is_same_v<N, Expr::Index>) {
                work.box(n.object), work.box(n.index);
            } else if constexpr (std::is_same_v<N, Expr::Slice>) {
                work.box(n.object), work.box(n.start), work.box(n.end);
            } else if constexpr (std::is_same_v<N, Expr::StructLit>) {
                for (auto& field : n.fields) work.exprs.push_back(&field.second);
            } else if constexpr (std::is_same_v<N, Expr::Range>) {
                work.box(n.start), work.box(n.end);
            } else if constexpr (std::is_same_v<N, Expr::Tuple>) {
                for (Expr& element : n.elements) work.exprs.push_back(&element);
            } else if constexpr (std::is_same_v<N, Expr::ArrayRepeat>) {
                work.box(n.value), work.box(n.count);
            } else if constexpr (std::is_same_v<N, Expr::DerefAssign>) {
                work.box(n.target), work.box(n.value);
            }
        },
        expr);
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
        if (auto* let = stmt.get_if<Stmt::Let>()) work.exprs.push_back(&let->value);
        if (auto* tuple = stmt.get_if<Stmt::LetTuple>()) work.exprs.push_back(&tuple->value);
        if (auto* e = stmt.get_if<Stmt::Expr>()) work.exprs.push_back(&e->expr);
        if (auto* deref = stmt.get_if<Stmt::DerefAssign>()) {
            work.exprs.push_back(&deref->target);
            work.exprs.push_back(&deref->value);
        }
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
