// The match lint. Arms are compared by the text of their patterns only: no
// type-based exhaustiveness, so a binding arm hides nothing from the lint,
// while two arms that print alike are reported.
//
// The walk looks into closures, if, while, for, match and blocks and nothing
// else; each of these is nested in the source, so the recursion is bounded
// by the parser's nesting limit.
#include "sema/match_lint.h"

#include <algorithm>
#include <vector>

#include "front/ast_children.h"
#include "front/token_utf8.h"
#include "sema/expr_children.h"

namespace vyr::sema {

using front::Expr;
using front::Pattern;
using front::Stmt;

namespace {

constexpr std::string_view unreachable_message =
    "Unreachable pattern - previous case already matches this value";
constexpr std::string_view duplicate_wildcard_message = "Duplicate wildcard pattern - unreachable";

// Lint warnings have no place in the source.
support::SourceLocation nowhere() {
    return {std::string(), 0, 0, 1};
}

void lint_stmts(support::DiagnosticBag& bag, const std::vector<Stmt>& stmts) {
    std::vector<const Expr*> exprs;
    push_stmt_exprs(exprs, stmts);
    for (const Expr* expr : exprs) check_match_arms_expr(bag, *expr);
}

void lint_arms(support::DiagnosticBag& bag, const Expr::Match& match) {
    std::vector<std::string> seen;
    bool wildcard_seen = false;
    for (const front::MatchArm& arm : match.arms) {
        std::string text = fmt_pattern(arm.pattern);
        if (std::find(seen.begin(), seen.end(), text) != seen.end()) {
            bag.warning(nowhere(), support::codes::MatchArmLint, unreachable_message);
        }
        if (arm.pattern.is<Pattern::Wildcard>()) {
            if (wildcard_seen) {
                bag.warning(nowhere(), support::codes::MatchArmLint, duplicate_wildcard_message);
            }
            wildcard_seen = wildcard_seen || !arm.guard;
        }
        // A guarded arm can let a value through to later arms of the same
        // pattern, so it makes none of them unreachable.
        if (!arm.guard) seen.push_back(std::move(text));
        check_match_arms_expr(bag, arm.body);
    }
}

// The kinds the lint looks into besides Match; a match that stands only
// inside another kind (a call's argument, a Loop's or an IfLet's body) is
// not linted.
constexpr front::ExprKind linted_kinds[] = {front::ExprKind::Lambda, front::ExprKind::If,
                                            front::ExprKind::While, front::ExprKind::For,
                                            front::ExprKind::Block};

std::string literal_text(const front::Literal& literal) {
    if (const auto* i = literal.get_if<front::Literal::Int>()) return std::to_string(i->value);
    if (const auto* b = literal.get_if<front::Literal::Bool>()) return b->value ? "true" : "false";
    if (const auto* s = literal.get_if<front::Literal::String>()) return '"' + s->value + '"';
    if (const auto* c = literal.get_if<front::Literal::Char>()) {
        std::string text = "'";
        front::append_utf8(text, c->value);
        return text + "'";
    }
    return std::to_string(literal.as<front::Literal::Float>().value);
}

std::string joined(const std::vector<Pattern>& patterns, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (i != 0) out += separator;
        out += fmt_pattern(patterns[i]);
    }
    return out;
}

}  // namespace

void check_match_arms(support::DiagnosticBag& bag, const front::Item& item) {
    if (const auto* function = item.get_if<front::Item::Function>()) {
        check_match_arms_expr(bag, function->body);
    } else if (const auto* impl = item.get_if<front::Item::Impl>()) {
        for (const front::Item& method : impl->methods) {
            if (const auto* m = method.get_if<front::Item::Function>()) {
                check_match_arms_expr(bag, m->body);
            }
        }
    }
}

void check_match_arms_expr(support::DiagnosticBag& bag, const Expr& expr) {
    if (const auto* match = expr.get_if<Expr::Match>()) return lint_arms(bag, *match);
    if (std::find(std::begin(linted_kinds), std::end(linted_kinds), expr.kind()) ==
        std::end(linted_kinds)) {
        return;
    }
    front::for_each_child(expr, [&](const front::Child& child) {
        if (child.slot == front::Slot::Iter) return;  // a for loop's iterable is not linted
        if (child.expr) check_match_arms_expr(bag, *child.expr);
        if (child.stmts) lint_stmts(bag, *child.stmts);
    });
}

std::string fmt_pattern(const Pattern& pattern) {
    switch (pattern.kind()) {
        case front::PatternKind::Wildcard:
            return "_";
        case front::PatternKind::Ident:
            return pattern.as<Pattern::Ident>().name;
        case front::PatternKind::Literal:
            return literal_text(pattern.as<Pattern::Literal>().value);
        case front::PatternKind::Tuple:
            return "(" + joined(pattern.as<Pattern::Tuple>().elements, ", ") + ")";
        case front::PatternKind::Struct: {
            const auto& s = pattern.as<Pattern::Struct>();
            std::string fields;
            for (std::size_t i = 0; i < s.fields.size(); ++i) {
                if (i != 0) fields += ", ";
                fields += s.fields[i].first + ": " + fmt_pattern(s.fields[i].second);
            }
            return s.name + " { " + fields + " }";
        }
        case front::PatternKind::TupleStruct: {
            const auto& t = pattern.as<Pattern::TupleStruct>();
            if (t.subpatterns.empty()) return t.variant;
            return t.variant + "(" + joined(t.subpatterns, ", ") + ")";
        }
        case front::PatternKind::Or:
            return joined(pattern.as<Pattern::Or>().alternatives, " | ");
        case front::PatternKind::Range: {
            const auto& r = pattern.as<Pattern::Range>();
            std::string start = r.start ? fmt_pattern(*r.start) : std::string();
            std::string end = r.end ? fmt_pattern(*r.end) : std::string();
            return start + (r.inclusive ? "..=" : "..") + end;
        }
    }
    return std::string();
}

}  // namespace vyr::sema
