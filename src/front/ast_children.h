// The direct children of an expression or a statement: the one walk that
// every pass steps through.
//
// for_each_child(expr, f) calls f once for each child of `expr`, in source
// order, with a Child that says where the child stands (its Slot) and points
// at it: an expression, a statement list (a body) or a pattern. It looks one
// level down only: a body is one child, and for_each_child(stmt, f) gives the
// expressions of each of its statements. The walk never recurses, so a pass
// keeps its own work list and no input depth reaches the stack. Optional
// children that are absent (a bare `return`, an arm without a guard, `a[..]`)
// are not reported.
//
// The dispatch is generated from the kind lists (ast_kinds.def): every kind
// needs its own `parts` overload below, so a new kind does not compile until
// its children are listed. A pass that skips children does so by slot or by
// the parent's kind, in the pass, where the reason can be written down.
#pragma once

#include <utility>
#include <vector>

#include "front/ast.h"

namespace vyr::front {

// Where a child stands in its parent.
enum class Slot {
    Left,        // Binary
    Right,       // Binary
    Operand,     // Unary, Await, Try, Cast
    Callee,      // Call
    Receiver,    // MethodCall
    Argument,    // Call, MethodCall
    Cond,        // If, While, and an else-if link whose pattern is a Wildcard (plain `else if`)
    Pattern,     // IfLet, WhileLet, an else-if link, a match arm
    Matched,     // what a pattern is matched against: IfLet, WhileLet, `else if let`, Match
    Iter,        // For
    Guard,       // a match arm's `if`
    ArmBody,     // a match arm's body
    Branch,      // statements: If's and IfLet's then-body, else-if bodies and else-body
    LoopBody,    // statements: While, WhileLet, For, Loop
    Stmts,       // statements: Block
    Body,        // Lambda
    Returned,    // Return, and a Return statement
    Broken,      // the value a Break gives its loop
    Value,       // the value assigned by Assign, IndexAssign, FieldAssign, DerefAssign
    Target,      // the place assigned: IndexAssign and FieldAssign object, DerefAssign target
    Object,      // Field, Index, Slice
    Index,       // Index, IndexAssign
    Start,       // Slice, Range
    End,         // Slice, Range
    FieldValue,  // StructLit
    Element,     // Tuple, and the repeated value of ArrayRepeat
    Count,       // ArrayRepeat
    Bound,       // the value of a Let or LetTuple statement
    Statement,   // the expression of an Expr statement
};

// One child: exactly one of the three pointers is set.
template <bool Mutable>
struct ChildOf {
    template <class T>
    using Ptr = std::conditional_t<Mutable, T*, const T*>;

    Slot slot;
    Ptr<Expr> expr = nullptr;
    Ptr<std::vector<Stmt>> stmts = nullptr;
    Ptr<front::Pattern> pattern = nullptr;
};
using Child = ChildOf<false>;
using MutableChild = ChildOf<true>;

namespace children_detail {

template <class F>
struct Sink {
    F& f;
    void expr(Slot slot, const Expr& e) { f(Child{slot, &e, nullptr, nullptr}); }
    void expr(Slot slot, const Box<Expr>& e) {
        if (e) expr(slot, *e);
    }
    void exprs(Slot slot, const std::vector<Expr>& list) {
        for (const Expr& e : list) expr(slot, e);
    }
    void stmts(Slot slot, const std::vector<Stmt>& list) {
        f(Child{slot, nullptr, &list, nullptr});
    }
    void pattern(const front::Pattern& p) { f(Child{Slot::Pattern, nullptr, nullptr, &p}); }

    // The else-if links and the else-body of If and IfLet.
    void branches(const std::vector<ElseIfBranch>& links,
                  const std::optional<std::vector<Stmt>>& else_body) {
        for (const ElseIfBranch& link : links) {
            pattern(link.pattern);
            expr(link.pattern.is<front::Pattern::Wildcard>() ? Slot::Cond : Slot::Matched,
                 link.cond);
            stmts(Slot::Branch, link.body);
        }
        if (else_body) stmts(Slot::Branch, *else_body);
    }
};

// One overload per expression kind and per statement kind, each listing the
// node's children in source order.
template <class F>
void parts(const Expr::Literal&, Sink<F>&) {}
template <class F>
void parts(const Expr::Ident&, Sink<F>&) {}
template <class F>
void parts(const Expr::Binary& n, Sink<F>& s) {
    s.expr(Slot::Left, n.left), s.expr(Slot::Right, n.right);
}
template <class F>
void parts(const Expr::Unary& n, Sink<F>& s) {
    s.expr(Slot::Operand, n.operand);
}
template <class F>
void parts(const Expr::Call& n, Sink<F>& s) {
    s.expr(Slot::Callee, n.callee), s.exprs(Slot::Argument, n.args);
}
template <class F>
void parts(const Expr::MethodCall& n, Sink<F>& s) {
    s.expr(Slot::Receiver, n.receiver), s.exprs(Slot::Argument, n.args);
}
template <class F>
void parts(const Expr::If& n, Sink<F>& s) {
    s.expr(Slot::Cond, n.cond), s.stmts(Slot::Branch, n.then_body);
    s.branches(n.else_ifs, n.else_body);
}
template <class F>
void parts(const Expr::IfLet& n, Sink<F>& s) {
    s.pattern(n.pattern), s.expr(Slot::Matched, n.value), s.stmts(Slot::Branch, n.then_body);
    s.branches(n.else_ifs, n.else_body);
}
template <class F>
void parts(const Expr::While& n, Sink<F>& s) {
    s.expr(Slot::Cond, n.cond), s.stmts(Slot::LoopBody, n.body);
}
template <class F>
void parts(const Expr::WhileLet& n, Sink<F>& s) {
    s.pattern(n.pattern), s.expr(Slot::Matched, n.value), s.stmts(Slot::LoopBody, n.body);
}
template <class F>
void parts(const Expr::For& n, Sink<F>& s) {
    s.expr(Slot::Iter, n.iter), s.stmts(Slot::LoopBody, n.body);
}
template <class F>
void parts(const Expr::Match& n, Sink<F>& s) {
    s.expr(Slot::Matched, n.scrutinee);
    for (const MatchArm& arm : n.arms) {
        s.pattern(arm.pattern), s.expr(Slot::Guard, arm.guard), s.expr(Slot::ArmBody, arm.body);
    }
}
template <class F>
void parts(const Expr::Block& n, Sink<F>& s) {
    s.stmts(Slot::Stmts, n.stmts);
}
template <class F>
void parts(const Expr::Return& n, Sink<F>& s) {
    s.expr(Slot::Returned, n.value);
}
template <class F>
void parts(const Expr::Assign& n, Sink<F>& s) {
    s.expr(Slot::Value, n.value);
}
template <class F>
void parts(const Expr::IndexAssign& n, Sink<F>& s) {
    s.expr(Slot::Target, n.object), s.expr(Slot::Index, n.index), s.expr(Slot::Value, n.value);
}
template <class F>
void parts(const Expr::FieldAssign& n, Sink<F>& s) {
    s.expr(Slot::Target, n.object), s.expr(Slot::Value, n.value);
}
template <class F>
void parts(const Expr::Field& n, Sink<F>& s) {
    s.expr(Slot::Object, n.object);
}
template <class F>
void parts(const Expr::Index& n, Sink<F>& s) {
    s.expr(Slot::Object, n.object), s.expr(Slot::Index, n.index);
}
template <class F>
void parts(const Expr::Slice& n, Sink<F>& s) {
    s.expr(Slot::Object, n.object), s.expr(Slot::Start, n.start), s.expr(Slot::End, n.end);
}
template <class F>
void parts(const Expr::StructLit& n, Sink<F>& s) {
    for (const auto& field : n.fields) s.expr(Slot::FieldValue, field.second);
}
template <class F>
void parts(const Expr::Path&, Sink<F>&) {}
template <class F>
void parts(const Expr::Lambda& n, Sink<F>& s) {
    s.expr(Slot::Body, n.body);
}
template <class F>
void parts(const Expr::Await& n, Sink<F>& s) {
    s.expr(Slot::Operand, n.operand);
}
template <class F>
void parts(const Expr::Try& n, Sink<F>& s) {
    s.expr(Slot::Operand, n.operand);
}
template <class F>
void parts(const Expr::Loop& n, Sink<F>& s) {
    s.stmts(Slot::LoopBody, n.body);
}
template <class F>
void parts(const Expr::Break& n, Sink<F>& s) {
    s.expr(Slot::Broken, n.value);
}
template <class F>
void parts(const Expr::Continue&, Sink<F>&) {}
template <class F>
void parts(const Expr::Range& n, Sink<F>& s) {
    s.expr(Slot::Start, n.start), s.expr(Slot::End, n.end);
}
template <class F>
void parts(const Expr::Cast& n, Sink<F>& s) {
    s.expr(Slot::Operand, n.operand);
}
template <class F>
void parts(const Expr::Tuple& n, Sink<F>& s) {
    s.exprs(Slot::Element, n.elements);
}
template <class F>
void parts(const Expr::ArrayRepeat& n, Sink<F>& s) {
    s.expr(Slot::Element, n.value), s.expr(Slot::Count, n.count);
}
template <class F>
void parts(const Expr::DerefAssign& n, Sink<F>& s) {
    s.expr(Slot::Target, n.target), s.expr(Slot::Value, n.value);
}

template <class F>
void parts(const Stmt::Let& n, Sink<F>& s) {
    s.expr(Slot::Bound, n.value);
}
template <class F>
void parts(const Stmt::LetTuple& n, Sink<F>& s) {
    s.expr(Slot::Bound, n.value);
}
template <class F>
void parts(const Stmt::Expr& n, Sink<F>& s) {
    s.expr(Slot::Statement, n.expr);
}
template <class F>
void parts(const Stmt::Return& n, Sink<F>& s) {
    s.expr(Slot::Returned, n.value);
}
template <class F>
void parts(const Stmt::DerefAssign& n, Sink<F>& s) {
    s.expr(Slot::Target, n.target), s.expr(Slot::Value, n.value);
}
template <class F>
void parts(const Stmt::ExternBlock&, Sink<F>&) {}

// Hands the mutable walk's callback the child it was given as const: the
// walk only reads, the tree it was called on is the caller's to change.
template <class F>
auto unconst(F& f) {
    return [&f](const Child& c) {
        f(MutableChild{c.slot, const_cast<Expr*>(c.expr), const_cast<std::vector<Stmt>*>(c.stmts),
                       const_cast<front::Pattern*>(c.pattern)});
    };
}

}  // namespace children_detail

// Calls f(const Child&) for each direct child of `expr`, in source order.
template <class F>
void for_each_child(const Expr& expr, F&& f) {
    children_detail::Sink<F> sink{f};
    switch (expr.kind()) {
#define VYR_EXPR_KIND(name) \
    case ExprKind::name:    \
        return children_detail::parts(expr.as<Expr::name>(), sink);
#include "front/ast_kinds.def"
    }
}

// Calls f(const Child&) for each expression a statement holds, in source order.
template <class F>
void for_each_child(const Stmt& stmt, F&& f) {
    children_detail::Sink<F> sink{f};
    switch (stmt.kind()) {
#define VYR_STMT_KIND(name) \
    case StmtKind::name:    \
        return children_detail::parts(stmt.as<Stmt::name>(), sink);
#include "front/ast_kinds.def"
    }
}

// The same walks over a tree the caller may change: f(const MutableChild&).
template <class F>
void for_each_child(Expr& expr, F&& f) {
    for_each_child(std::as_const(expr), children_detail::unconst(f));
}
template <class F>
void for_each_child(Stmt& stmt, F&& f) {
    for_each_child(std::as_const(stmt), children_detail::unconst(f));
}

// f(name) for each name a pattern binds (its Ident patterns, through tuples,
// struct fields, variant payloads and alternatives), in no particular
// order; a dotted name (a path to a variant) is given too, for the caller to
// tell apart. Iterative, like the walks above.
template <class F>
void for_each_bound_name(const Pattern& pattern, F&& f) {
    std::vector<const Pattern*> pending{&pattern};
    while (!pending.empty()) {
        const Pattern* p = pending.back();
        pending.pop_back();
        if (const auto* ident = p->get_if<Pattern::Ident>()) {
            f(ident->name);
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

}  // namespace vyr::front
