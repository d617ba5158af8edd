// Control-flow expressions: if, if let, while, while let, for and match.
// Each body is checked in a scope of its own. The value of an if or a match
// is what one type holding every body's value (join_value_types) holds.
#include "sema/type_checker.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::Expr;
using front::Type;

namespace {

bool is_bool_or_unknown(const Type& t) {
    return t.is<Type::Bool>() || t.is<Type::Unknown>();
}

[[noreturn]] void fail(std::string message, front::SourcePos at = {}) {
    throw TypeError{std::move(message), at};
}

}  // namespace

// An `else if let` inside an if chain is held to the Bool rule too: its
// pattern is not examined.
namespace {

// The type of a later branch, with what an earlier one tells of the same
// generic type filled in where the later leaves it Unknown.
Type later_branch(Type later, const Type& earlier) {
    if (!generic_args(later) || !generic_args(earlier)) return later;
    return fill_unknown_args(std::move(later), earlier);
}

bool leaves_body(const std::vector<front::Stmt>& stmts);

// Whether `expr` always leaves the body it ends (a return, break or
// continue), so that the body gives its if or match no value.
bool leaves(const Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::Return:
        case front::ExprKind::Break:
        case front::ExprKind::Continue:
            return true;
        case front::ExprKind::Block:
            return leaves_body(expr.as<Expr::Block>().stmts);
        default:
            return false;
    }
}

bool leaves_body(const std::vector<front::Stmt>& stmts) {
    if (stmts.empty()) return false;
    if (stmts.back().is<front::Stmt::Return>()) return true;
    const auto* last = stmts.back().get_if<front::Stmt::Expr>();
    return last && leaves(last->expr);
}

// Two types the checker's loose rules take for one (a qualified and a plain
// name, an alias and its type) though join_value_types finds none holding
// both; vectors, tuples and generic instances are held to the join.
bool loosely_same(const Type& a, const Type& b) {
    const auto structured = [](const Type& t) {
        return t.is<Type::Array>() || t.is<Type::Tuple>() || generic_args(t);
    };
    return types_compatible(a, b) && !(structured(a) && structured(b));
}

// The bodies' values of one if or match, joined as they are checked. A body
// that leaves gives none. Values no type holds are an error where the value
// is used ("If branches give different types: Int and String"); where it is
// not, or where the checker's loose rules take the two for one type (a
// qualified and a plain name), the value keeps the type the bodies' order
// gives.
class BranchValues {
  public:
    BranchValues(const char* what, bool used) : what_(what), used_(used) {}

    void add(const Type& body, bool leaves_it, front::SourcePos at) {
        if (leaves_it || disagree_) return;
        if (!joined_) return void(joined_ = body);
        if (std::optional<Type> joined = join_value_types(*joined_, body)) {
            joined_ = std::move(joined);
            return;
        }
        if (used_ && !loosely_same(*joined_, body))
            fail(std::string(what_) + " give different types: " + type_text(*joined_) + " and " +
                     type_text(body),
                 at);
        disagree_ = true;
    }
    void add(const Type& body, const std::vector<front::Stmt>& stmts) {
        add(body, leaves_body(stmts), stmts.empty() ? front::SourcePos{} : stmts.back().pos);
    }
    Type result(Type by_order) const {
        return joined_ && !disagree_ ? *joined_ : std::move(by_order);
    }
    // A body of an if chain: joined, and kept by the chain's own order
    // (later_branch) for the value the join leaves open.
    void add_branch(Type body, const std::vector<front::Stmt>& stmts) {
        add(body, stmts);
        chain_ = chain_ ? later_branch(std::move(body), *chain_) : std::move(body);
    }
    Type chain_result() const { return result(chain_.value_or(Type::Unknown{})); }

  private:
    const char* what_;
    bool used_;
    std::optional<Type> joined_;
    bool disagree_ = false;
    std::optional<Type> chain_;
};

}  // namespace

Type TypeChecker::check_if(const Expr::If& expr, bool used) {
    if (!is_bool_or_unknown(check_child(expr.cond))) fail("If condition must be bool");
    BranchValues values("If branches", used);
    values.add_branch(check_scoped_block(expr.then_body, used), expr.then_body);
    for (const front::ElseIfBranch& branch : expr.else_ifs) {
        if (!is_bool_or_unknown(check_expr(branch.cond)))
            fail("Else-if condition must be bool", branch.cond.pos);
        values.add_branch(check_scoped_block(branch.body, used), branch.body);
    }
    if (expr.else_body)
        values.add_branch(check_scoped_block(*expr.else_body, used), *expr.else_body);
    return values.chain_result();
}

Type TypeChecker::check_if_let(const Expr::IfLet& expr, bool used) {
    const Type value = check_child(expr.value);
    BranchValues values("If branches", used);
    values.add_branch(check_pattern_block(expr.pattern, value, expr.then_body, used),
                      expr.then_body);
    for (const front::ElseIfBranch& branch : expr.else_ifs) {
        const Type cond = check_expr(branch.cond);
        values.add_branch(check_pattern_block(branch.pattern, cond, branch.body, used),
                          branch.body);
    }
    if (expr.else_body)
        values.add_branch(check_scoped_block(*expr.else_body, used), *expr.else_body);
    return values.chain_result();
}

// A hard error ends the whole check, so the frames need no restoring then.
Type TypeChecker::check_loop_body(const std::vector<front::Stmt>& stmts) {
    loop_frames_.emplace_back();
    Type type = check_scoped_block(stmts, false);
    loop_frames_.pop_back();
    return type;
}

// A `loop` has the type its breaks' values agree on, and none (Void) when
// its breaks give no value.
Type TypeChecker::check_loop(const Expr::Loop& expr) {
    loop_frames_.push_back(LoopFrame{true, std::nullopt, false});
    check_scoped_block(expr.body, false);
    LoopFrame frame = std::move(loop_frames_.back());
    loop_frames_.pop_back();
    if (!frame.value) return Type::Void{};
    if (frame.bare_break)
        fail("Loop breaks disagree: a break without a value in a loop whose breaks give " +
             type_text(*frame.value));
    return std::move(*frame.value);
}

// `break v` gives the innermost loop, which must be a `loop`, its value.
Type TypeChecker::check_break(const Expr::Break& expr) {
    if (loop_frames_.empty()) fail("break outside a loop");
    if (!expr.value) {
        loop_frames_.back().bare_break = true;
        return Type::Void{};
    }
    Type value = check_expr(*expr.value);
    LoopFrame& frame = loop_frames_.back();
    if (!frame.gives_value) fail("break with a value inside a while or for loop");
    if (!frame.value || frame.value->is<Type::Unknown>()) {
        frame.value = std::move(value);
    } else if (!value.is<Type::Unknown>() && !types_compatible(*frame.value, value)) {
        fail("Loop breaks disagree: " + type_text(*frame.value) + " vs " + type_text(value));
    }
    return Type::Void{};
}

Type TypeChecker::check_while(const Expr::While& expr) {
    if (!is_bool_or_unknown(check_child(expr.cond))) fail("While condition must be bool");
    check_loop_body(expr.body);
    return Type::Void{};
}

Type TypeChecker::check_while_let(const Expr::WhileLet& expr) {
    const Type value = check_child(expr.value);
    loop_frames_.emplace_back();
    check_pattern_block(expr.pattern, value, expr.body, false);
    loop_frames_.pop_back();
    return Type::Void{};
}

// A vector (an Array, or Vec<T> with its argument kept, also behind a Ref)
// gives its element type to the loop variables, a Map<K, V> its (K, V)
// pairs; anything else, ranges and strings among them, gives Unknown. With
// two or more variables a tuple element is taken apart.
Type TypeChecker::check_for(const Expr::For& expr) {
    const Type iter = check_child(expr.iter);
    push_scope();
    const Type element = iteration_element(iter).value_or(Type::Unknown{});
    const auto* tuple = expr.vars.size() > 1 ? element.get_if<Type::Tuple>() : nullptr;
    for (std::size_t i = 0; i < expr.vars.size(); ++i) {
        Type var = Type::Unknown{};
        if (!tuple)
            var = element;
        else if (i < tuple->elements.size())
            var = tuple->elements[i];
        if (record_) record_->note_for(expr, i, var);
        declare_var(expr.vars[i], std::move(var));
    }
    loop_frames_.emplace_back();
    check_block(expr.body, false);
    loop_frames_.pop_back();
    pop_scope();
    return Type::Void{};
}

namespace {

// A call of Ok, Err or Some written as it stands (`Ok(n * 2)`).
bool is_bare_variant(const Expr& expr) {
    const auto* call = expr.get_if<Expr::Call>();
    if (!call) return false;
    std::string name;
    if (const auto* ident = call->callee->get_if<Expr::Ident>()) name = ident->name;
    if (const auto* path = call->callee->get_if<Expr::Path>(); path && !path->segments.empty())
        name = path->segments.back();
    return name == "Ok" || name == "Err" || name == "Some";
}

}  // namespace

// A pattern that does not fit the scrutinee is a hard error here. A guard
// that is not Bool is the one soft error: recorded, and the check goes on.
Type TypeChecker::check_match(const Expr::Match& expr, bool used) {
    Type scrutinee = check_child(expr.scrutinee);
    if (auto* r = scrutinee.get_if<Type::Ref>()) scrutinee = Type(std::move(*r->inner));
    Type result = Type::Void{};
    // A bare Ok(..), Err(..) or Some(..) is matched knowing its variant: the
    // arms of the other one are never taken and may bind names of no known
    // type.
    const bool bare = is_bare_variant(*expr.scrutinee);
    BranchValues values("Match arms", used);
    for (const front::MatchArm& arm : expr.arms) {
        push_scope();
        bare_variant_scrutinee_ = bare;
        check_pattern(arm.pattern, scrutinee);
        bare_variant_scrutinee_ = false;
        if (arm.guard && !is_bool_or_unknown(check_expr(*arm.guard))) {
            if (errors_.empty()) soft_error_pos_ = arm.guard->pos;
            errors_.push_back("Match guard must be bool");
        }
        discard_next_value_ = !used;
        Type body = check_expr(arm.body);
        pop_scope();
        values.add(body, leaves(arm.body), arm.body.pos);
        if (result.is<Type::Void>() || result.is<Type::Unknown>())
            result = std::move(body);
        else if (!body.is<Type::Void>() && !body.is<Type::Unknown>() &&
                 !types_compatible(result, body))
            result = std::move(body);
        else if (generic_args(result) && generic_args(body))
            result = fill_unknown_args(std::move(result), body);  // Ok(1) with Err("x")
    }
    return values.result(std::move(result));
}

}  // namespace vyr::sema
