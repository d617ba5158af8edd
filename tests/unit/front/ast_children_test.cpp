// The one walk over a node's children: for every expression and statement
// kind, built with each of its children present, the walk reports every
// child once, in source order, in the slot it stands in; the table must name
// every kind of the kind lists.
#include "front/ast_children.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vyr::front;

namespace {

using Seen = std::vector<std::pair<Slot, std::string>>;

// Children are named leaves: an Ident expression, a Pattern::Ident (or a
// Wildcard, seen as "_"), a body of one expression statement.
Expr e(const char* name) {
    return Expr::Ident{name};
}
Box<Expr> b(const char* name) {
    return make_box(e(name));
}
// Takes names because the elements of an initializer_list are const: a list of Expr could only be
// copied from, while here each one is built and moved into the vector.
std::vector<Expr> es(std::initializer_list<const char*> names) {
    std::vector<Expr> out;
    for (const char* name : names) out.push_back(e(name));
    return out;
}
// Holds exactly one statement, since name_of can name a statement list only by its single
// expression.
std::vector<Stmt> body(const char* name) {
    std::vector<Stmt> out;
    out.push_back(Stmt::Expr{e(name)});
    return out;
}
Pattern p(const char* name) {
    return Pattern::Ident{name};
}
// The pattern decides how the walk reports cond: with a Wildcard the link is a plain condition
// (Slot::Cond), with another pattern it is the value matched against it (Slot::Matched).
ElseIfBranch link(Pattern pattern, const char* cond, const char* then) {
    return ElseIfBranch{std::move(pattern), e(cond), body(then)};
}
// A null guard means an arm without one, for which the walk must report nothing between the
// pattern and the arm's body.
MatchArm arm(const char* pattern, Box<Expr> guard, const char* then) {
    return MatchArm{p(pattern), std::move(guard), e(then)};
}

// Any expression but an Ident gives "?", a name that no case uses, so a wrong node shows up as a
// mismatch instead of a crash.
std::string name_of(const Expr& expr) {
    const auto* ident = expr.get_if<Expr::Ident>();
    return ident ? ident->name : "?";
}

// Reads the name from whichever pointer is set. One of the three must be: the pattern is
// dereferenced without a test once the other two are null.
std::string name_of(const Child& child) {
    if (child.expr) return name_of(*child.expr);
    // A list of another length than one gives "?", so a walk that reports the wrong list does not
    // pass unnoticed.
    if (child.stmts)
        return child.stmts->size() == 1 ? name_of(child.stmts->front().as<Stmt::Expr>().expr) : "?";
    const auto* ident = child.pattern->get_if<Pattern::Ident>();
    return ident ? ident->name : "_";
}

// Records the walk as pairs of slot and name in the order of the calls. Comparing that vector with
// the expected one finds a missing, repeated, misplaced or wrongly labelled child at once.
template <class Node>
Seen walk(const Node& node) {
    Seen seen;
    for_each_child(node, [&](const Child& child) {
        // Each comparison adds 0 or 1, so the sum counts the pointers that are set; 0 or 2 would
        // make the child ambiguous for name_of.
        const int set =
            (child.expr != nullptr) + (child.stmts != nullptr) + (child.pattern != nullptr);
        EXPECT_EQ(set, 1) << "one pointer per child";
        seen.emplace_back(child.slot, name_of(child));
    });
    return seen;
}

// The mutable walk reaches the very nodes the const walk reports.
template <class Node>
void expect_same_nodes(Node& node) {
    // Addresses are compared, not names, so a walk that handed out a copy of a node would fail.
    // The untyped pointers let expressions, statement lists and patterns share one vector, in walk
    // order.
    std::vector<const void*> by_const, by_mutable;
    // as_const selects the const walk although the node itself is mutable.
    for_each_child(std::as_const(node), [&](const Child& c) {
        by_const.push_back(c.expr    ? static_cast<const void*>(c.expr)
                           : c.stmts ? static_cast<const void*>(c.stmts)
                                     : c.pattern);
    });
    for_each_child(node, [&](const MutableChild& c) {
        by_mutable.push_back(c.expr    ? static_cast<const void*>(c.expr)
                             : c.stmts ? static_cast<const void*>(c.stmts)
                                       : c.pattern);
    });
    EXPECT_EQ(by_const, by_mutable);
}

// A node together with the children that the walk must report for it, in source order.
struct ExprCase {
    Expr expr;
    Seen children;
};

// Builds the table anew at each call. A kind whose children are optional may have several cases,
// one with them present and one without; the coverage check needs at least one case per kind.
std::vector<ExprCase> expr_cases() {
    std::vector<ExprCase> cases;
    // Both parameters are taken by value and moved on, so a case can pass a temporary or give up a
    // local that it filled step by step.
    auto add = [&](Expr expr, Seen children) {
        cases.push_back({std::move(expr), std::move(children)});
    };
    using S = Slot;
    add(Expr::Literal{}, {});
    add(Expr::Ident{"x"}, {});
    add(Expr::Binary{b("l"), BinOp::Add, b("r")}, {{S::Left, "l"}, {S::Right, "r"}});
    add(Expr::Unary{UnaryOp::Neg, b("o")}, {{S::Operand, "o"}});
    add(Expr::Call{b("f"), {}, es({"a1", "a2"})},
        {{S::Callee, "f"}, {S::Argument, "a1"}, {S::Argument, "a2"}});
    add(Expr::MethodCall{b("r"), "m", {}, es({"a1"})}, {{S::Receiver, "r"}, {S::Argument, "a1"}});
    {
        std::vector<ElseIfBranch> links;
        // The two links cover both forms: a Wildcard with the condition c2, then the pattern p3
        // with the matched value m3. The Wildcard is reported as a child too, seen as "_".
        links.push_back(link(Pattern::Wildcard{}, "c2", "t2"));
        links.push_back(link(p("p3"), "m3", "t3"));
        add(Expr::If{b("c"), body("t"), std::move(links), body("el")}, {{S::Cond, "c"},
                                                                        {S::Branch, "t"},
                                                                        {S::Pattern, "_"},
                                                                        {S::Cond, "c2"},
                                                                        {S::Branch, "t2"},
                                                                        {S::Pattern, "p3"},
                                                                        {S::Matched, "m3"},
                                                                        {S::Branch, "t3"},
                                                                        {S::Branch, "el"}});
    }
    {
        std::vector<ElseIfBranch> links;
        // Links work the same after an if-let: its own pattern and matched value come first, then
        // the link's, and the else body last.
        links.push_back(link(p("p2"), "m2", "t2"));
        add(Expr::IfLet{p("p"), b("m"), body("t"), std::move(links), body("el")},
            {{S::Pattern, "p"},
             {S::Matched, "m"},
             {S::Branch, "t"},
             {S::Pattern, "p2"},
             {S::Matched, "m2"},
             {S::Branch, "t2"},
             {S::Branch, "el"}});
    }
    // Neither links nor an else body: the walk must stop after the first branch and report no
    // empty child.
    add(Expr::If{b("c"), body("t"), {}, std::nullopt}, {{S::Cond, "c"}, {S::Branch, "t"}});
    add(Expr::While{b("c"), body("w")}, {{S::Cond, "c"}, {S::LoopBody, "w"}});
    add(Expr::WhileLet{p("p"), b("m"), body("w")},
        {{S::Pattern, "p"}, {S::Matched, "m"}, {S::LoopBody, "w"}});
    // The loop variable is given as a plain name, not as a pattern, so only the iterated value and
    // the body are children.
    add(Expr::For{{"x"}, b("i"), body("f")}, {{S::Iter, "i"}, {S::LoopBody, "f"}});
    {
        std::vector<MatchArm> arms;
        // One arm with a guard and one without, so the expected list goes from p2 straight to a2.
        arms.push_back(arm("p1", b("g1"), "a1"));
        arms.push_back(arm("p2", nullptr, "a2"));
        add(Expr::Match{b("s"), std::move(arms)}, {{S::Matched, "s"},
                                                   {S::Pattern, "p1"},
                                                   {S::Guard, "g1"},
                                                   {S::ArmBody, "a1"},
                                                   {S::Pattern, "p2"},
                                                   {S::ArmBody, "a2"}});
    }
    add(Expr::Block{body("s")}, {{S::Stmts, "s"}});
    add(Expr::Return{b("v")}, {{S::Returned, "v"}});
    add(Expr::Return{}, {});
    // The target is a name held in the node itself, so the value is the only child. The
    // assignments to an index, a field or a dereference below have an expression as target and
    // report it first.
    add(Expr::Assign{"x", b("v")}, {{S::Value, "v"}});
    add(Expr::IndexAssign{b("o"), b("i"), b("v")},
        {{S::Target, "o"}, {S::Index, "i"}, {S::Value, "v"}});
    add(Expr::FieldAssign{b("o"), "f", b("v")}, {{S::Target, "o"}, {S::Value, "v"}});
    add(Expr::Field{b("o"), "f"}, {{S::Object, "o"}});
    add(Expr::Index{b("o"), b("i")}, {{S::Object, "o"}, {S::Index, "i"}});
    add(Expr::Slice{b("o"), b("s"), b("e")}, {{S::Object, "o"}, {S::Start, "s"}, {S::End, "e"}});
    // Absent bounds are null pointers and are skipped; only the object remains.
    add(Expr::Slice{b("o"), nullptr, nullptr}, {{S::Object, "o"}});
    {
        // Filled field by field; the field names are plain strings, so only the values are
        // reported, in the order written.
        Expr::StructLit lit{"P", {}};
        lit.fields.emplace_back("x", e("v1"));
        lit.fields.emplace_back("y", e("v2"));
        add(std::move(lit), {{S::FieldValue, "v1"}, {S::FieldValue, "v2"}});
    }
    add(Expr::Path{{"A", "B"}}, {});
    add(Expr::Lambda{{}, b("l")}, {{S::Body, "l"}});
    add(Expr::Await{b("o")}, {{S::Operand, "o"}});
    add(Expr::Try{b("o")}, {{S::Operand, "o"}});
    add(Expr::Loop{body("l")}, {{S::LoopBody, "l"}});
    add(Expr::Break{}, {});
    add(Expr::Continue{}, {});
    add(Expr::Range{b("s"), b("e"), true}, {{S::Start, "s"}, {S::End, "e"}});
    add(Expr::Range{b("s"), nullptr, false}, {{S::Start, "s"}});
    // The type that is cast to is not an expression, statement list or pattern, and the walk does
    // not report it.
    add(Expr::Cast{b("o"), Type::Int{}}, {{S::Operand, "o"}});
    add(Expr::Tuple{es({"t1", "t2"})}, {{S::Element, "t1"}, {S::Element, "t2"}});
    // The repeated value uses the same slot as a tuple's elements; the count has a slot of its
    // own.
    add(Expr::ArrayRepeat{b("v"), b("n")}, {{S::Element, "v"}, {S::Count, "n"}});
    add(Expr::DerefAssign{b("t"), b("v")}, {{S::Target, "t"}, {S::Value, "v"}});
    return cases;
}

// The same pairing as ExprCase, for statements.
struct StmtCase {
    Stmt stmt;
    Seen children;
};

// The names bound by Let and LetTuple are strings and not children. Return appears with and
// without a value, and an empty ExternBlock reports nothing.
std::vector<StmtCase> stmt_cases() {
    std::vector<StmtCase> cases;
    auto add = [&](Stmt stmt, Seen children) {
        cases.push_back({std::move(stmt), std::move(children)});
    };
    add(Stmt::Let{"x", std::nullopt, e("v"), false}, {{Slot::Bound, "v"}});
    add(Stmt::LetTuple{{"a", "b"}, e("v"), false}, {{Slot::Bound, "v"}});
    add(Stmt::Expr{e("x")}, {{Slot::Statement, "x"}});
    add(Stmt::Return{b("v")}, {{Slot::Returned, "v"}});
    add(Stmt::Return{}, {});
    add(Stmt::DerefAssign{e("t"), e("v")}, {{Slot::Target, "t"}, {Slot::Value, "v"}});
    add(Stmt::ExternBlock{}, {});
    return cases;
}

}  // namespace

TEST(AstChildren, EveryExpressionKindReportsEachChildInSourceOrder) {
    std::set<ExprKind> covered;
    // The loop variable is a mutable reference because expect_same_nodes walks the node in its
    // mutable form as well.
    for (ExprCase& c : expr_cases()) {
        covered.insert(c.expr.kind());
        EXPECT_EQ(walk(c.expr), c.children) << kind_name(c.expr.kind());
        expect_same_nodes(c.expr);
    }
    // Including the kind list between the braces turns each entry into one enumerator followed by
    // a comma, so the loop runs over the list itself and a newly added kind fails here until
    // expr_cases has a case for it.
    for (ExprKind kind : {
#define VYR_EXPR_KIND(name) ExprKind::name,
#include "front/ast_kinds.def"
         }) {
        EXPECT_TRUE(covered.count(kind)) << "no case for " << kind_name(kind);
    }
}

TEST(AstChildren, EveryStatementKindReportsItsExpressions) {
    std::set<StmtKind> covered;
    for (StmtCase& c : stmt_cases()) {
        covered.insert(c.stmt.kind());
        // On a mismatch the kind's name is printed, which tells the failing case apart from the
        // others in the table.
        EXPECT_EQ(walk(c.stmt), c.children) << kind_name(c.stmt.kind());
        expect_same_nodes(c.stmt);
    }
    // The same check as for expressions, with the statement entries of the shared list: a kind
    // without a case in stmt_cases is reported by name.
    for (StmtKind kind : {
#define VYR_STMT_KIND(name) StmtKind::name,
#include "front/ast_kinds.def"
         }) {
        EXPECT_TRUE(covered.count(kind)) << "no case for " << kind_name(kind);
    }
}
