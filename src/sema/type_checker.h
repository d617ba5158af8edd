// The type checker: phase 2 of a compilation. It gives every expression of a
// parsed program a Type and either accepts the program or answers with one
// plain message (no location, no code; the driver frames it).
//
//   sema::DeclarationTable table;           // registered beforehand
//   sema::TypeChecker checker(table);
//   if (std::optional<std::string> error = checker.check_program(items)) ...
//
// The first hard error ends the check. The one soft error ("Match guard must
// be bool") is collected and reported, joined by newlines, only when no hard
// error occurred. The checker borrows the table with write access: it records
// struct items again and adds extern blocks met as statements; those entries
// stay after the check. Make one checker per check_program call.
//
// The rules are deliberately lenient: Unknown is accepted everywhere,
// undeclared functions are typed Unknown, annotations are only checked
// against their initialisers, and several expression kinds are typed without
// looking at their parts. Later programs rely on that leniency.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "front/ast.h"
#include "sema/builtin_table.h"
#include "sema/declaration_table.h"
#include "sema/type_record.h"
#include "support/suffix_index.h"

namespace vyr::sema {

// A hard error. Inside the checker it is thrown and unwinds the whole check
// (the first hard error ends it); check_program catches it and returns its
// message, so no exception leaves the checker through check_program.
// On its way out it takes the position of the innermost construct being
// checked that has one (an expression, a statement, a pattern, an item).
struct TypeError {
    std::string message;
    front::SourcePos pos = {};

    void place(front::SourcePos at) {
        if (!pos.known()) pos = at;
    }
};

class TypeChecker {
  public:
    // A checker with the global scope, no soft errors, no current return type.
    explicit TypeChecker(DeclarationTable& decls);

    // Checks the whole program in two passes. nullopt on success; otherwise
    // the first hard error's message, or the soft errors joined by "\n".
    std::optional<std::string> check_program(const std::vector<front::Item>& items);
    // Where the error check_program answered with lies: the construct's
    // position in its file; unknown when it has none.
    front::SourcePos error_pos() const { return error_pos_; }

    // check_program in steps, for a caller that holds one item at a time:
    // the globals of every item first (throws TypeError for two functions
    // of one name), then check_item on each in order
    // (a hard error throws TypeError), then the soft errors joined by "\n".
    void bind_program_globals(const std::vector<front::Item>& items);
    std::optional<std::string> soft_errors() const;
    // The first call of a plain name that nothing declares once every item
    // is checked ("Undefined function: f"), as the error it is; nothing when
    // every called name is declared.
    std::optional<TypeError> unresolved_call() const;

    // The steps of the check; each throws TypeError on a hard error.
    void check_item(const front::Item& item);
    // `used`: whether the block's value is used (see discard_next_value_).
    front::Type check_block(const std::vector<front::Stmt>& stmts, bool used = true);
    // Binds the pattern's names in the innermost scope.
    void check_pattern(const front::Pattern& pattern, const front::Type& expected);
    void check_pattern_kind(const front::Pattern& pattern, const front::Type& expected);
    front::Type check_expr(const front::Expr& expr);
    // `named_callee`: the callee is written as a plain name (f(x)), which
    // must name something.
    // The type arguments a call of a generic function is made with
    // (written or inferred), with the callee's type parameters and its
    // return type written in them: a place that expects the call's value
    // may fix an argument the call's own arguments leave open.
    struct BoundCall {
        std::vector<front::Type> args;
        std::vector<std::string> generics;
        front::Type ret;
        std::vector<front::Type> params;  // the receiver's skipped
    };
    // `bound`, when given, receives the call's BoundCall when the callee
    // is a generic function; it is left alone for any other callee.
    front::Type check_call(const std::string& name, const std::vector<front::Type>& type_args,
                           const std::vector<front::Expr>& args, bool self_call,
                           bool named_callee = false, BoundCall* bound = nullptr);

    // From now on the type of every expression and binding checked is kept
    // in `record` (null: none is kept). The record must outlive the checks.
    void record_into(TypeRecord* record) { record_ = record; }
    // A call of a name that is no function, variable, builtin or variant is
    // an error ("Undefined function: f") unless the program imports a
    // module. Passes that check items after the compiler added calls of
    // its own (the region pass's arena calls) turn it off.
    void allow_undeclared_calls() { report_undeclared_calls_ = false; }

    void push_scope();
    void pop_scope();  // does nothing when no scope is left
    std::optional<front::Type> lookup_var(const std::string& name) const;
    void declare_var(const std::string& name, front::Type type);

  private:
    // A name bound in a scope above the global one. `shadowed` is the
    // position of the binding of the same name it hides (npos when none),
    // kept only while local_index_ is in use. `let` is the statement that
    // bound it, when a `let` did.
    struct LocalBinding {
        std::string name;
        front::Type type;
        std::size_t shadowed;
        const front::Stmt::Let* let = nullptr;
    };
    static constexpr std::size_t no_binding = static_cast<std::size_t>(-1);
    // Up to this many live locals are searched in place, newest first;
    // beyond it a name index keeps lookups constant-time.
    static constexpr std::size_t local_search_limit = 32;
    void index_locals();
    // The innermost binding of `name`, or null; valid until the next
    // declaration or pop.
    const front::Type* find_var(const std::string& name) const;
    // The index in locals_ of the innermost local `name`, or no_binding.
    std::size_t local_slot(const std::string& name) const;
    // A local made by `Vec.new()` or `Map.new()` and not filled yet takes the
    // type of what first fills it; the binding must still be `was`.
    void refine_empty_container(const std::string& name, const front::Type& was,
                                front::Type filled);

    void bind_globals(const front::Item& item);
    void check_function(const front::Item::Function& function);
    front::Type check_stmt(const front::Stmt& stmt, bool used);
    front::Type check_stmt_kind(const front::Stmt& stmt, bool used);
    front::Type check_let(const front::Stmt::Let& let);
    void refuse_unknown_closure_params(const front::Stmt::Let& let, const front::Type& value) const;
    front::Type check_let_tuple(const front::Stmt::LetTuple& let);
    void record_extern_block(const front::Stmt::ExternBlock& block);
    void check_return(const front::Box<front::Expr>& value);
    void take_expected(const front::Expr& value, const front::Type& type,
                       const front::Type& expected);
    void take_expected_payload(const std::string& variant, const front::Expr& payload,
                               const front::Type& type, const front::Type& expected);
    void retype_open_lambda(const front::Expr& lambda, const front::Type& type,
                            const front::Type& expected);
    // The `return`s of the closure being checked, which leave the closure:
    // the type the first one with a value gives, and whether one has none.
    struct ClosureReturns {
        std::optional<front::Type> value;
        bool bare = false;
    };
    // `value` is the returned expression (null for a bare `return`).
    void return_rule(const front::Type& type, const front::Expr* value);
    // A bare `return`: it leaves a closure without a value.
    void bare_return();
    // The type a closure gives, from its body's type and its `return`s.
    front::Type closure_result(const front::Expr& body, front::Type body_type,
                               const ClosureReturns& returns) const;
    void check_args(const std::vector<front::Expr>& args);
    front::Type check_scoped_block(const std::vector<front::Stmt>& stmts, bool used = true);
    // A pattern bound in a new scope, its error ignored, then the body.
    front::Type check_pattern_block(const front::Pattern& pattern, const front::Type& value,
                                    const std::vector<front::Stmt>& stmts, bool used = true);
    // Whether an identifier pattern names a unit variant rather than binding.
    bool names_unit_variant(const std::string& name, const front::Type& expected) const;
    bool binds_name(const front::Pattern& pattern, const front::Type& expected) const;
    bool names_same_struct(const std::string& pattern_name, const std::string& type_name) const;
    void refuse_unknown_payload(const std::string& variant, const front::Pattern& sub,
                                const front::Type& payload, const front::Type& expected) const;
    std::vector<front::Type> tuple_struct_payload(const front::Pattern::TupleStruct& pattern,
                                                  const front::Type& expected) const;
    struct DeclaredVariant {
        std::vector<front::Type> payload;
        std::vector<std::string> fields;
    };
    std::optional<DeclaredVariant> declared_variant(const front::Type& expected,
                                                    const std::string& v) const;

    // Expressions (check_expr.cpp). Chains of left operands, receivers and
    // objects are walked by a loop: check_link types one link from its
    // already-typed first child.
    // `used`: whether the expression's value is used (see discard_next_value_).
    front::Type check_node(const front::Expr& expr, bool used = true);
    // Keeps the type of `expr` in the record, when one is kept.
    front::Type noted(const front::Expr& expr, front::Type type) {
        if (record_) record_->note(expr, type);
        return type;
    }
    front::Type check_child(const front::Box<front::Expr>& child);
    front::Type check_link(const front::Expr& expr, front::Type first);
    front::Type binary_type(front::BinOp op, const front::Type& l, const front::Type& r);
    front::Type unary_type(front::UnaryOp op, front::Type t);
    front::Type check_ident(const std::string& name);
    front::Type check_tuple(const front::Expr::Tuple& expr);
    front::Type check_array_repeat(const front::Expr::ArrayRepeat& expr);
    front::Type slice_type(const front::Expr::Slice& slice, front::Type object);
    front::Type check_assign(const front::Expr::Assign& expr, const front::Type& value);
    front::Type field_type(const front::Type& object, const std::string& field);
    // A field of an instance of a generic struct (Pair<Int>'s `left: T` is
    // an Int); none when `object` is no such instance.
    std::optional<front::Type> instance_field_type(const front::Type& object,
                                                   const std::string& field);
    // The generic parameters of the program's struct or enum `name`; null
    // when it has none (or is no struct or enum).
    const std::vector<std::string>* type_generics(const std::string& name) const;
    front::Type custom_field_type(const std::string& name, const std::string& field);
    front::Type check_struct_lit(const front::Expr::StructLit& expr);
    front::Type check_path(const front::Expr::Path& expr);
    std::optional<front::Type> unit_variant_path(const std::vector<std::string>& segments);
    front::Type check_lambda(const front::Expr::Lambda& expr);

    // Control flow (check_control.cpp).
    // `used`: whether the value is used; bodies whose values no type holds
    // are an error only then.
    front::Type check_if(const front::Expr::If& expr, bool used);
    front::Type check_if_let(const front::Expr::IfLet& expr, bool used);
    // Checks a while loop's body inside a frame of its own.
    front::Type check_loop_body(const std::vector<front::Stmt>& stmts);
    front::Type check_loop(const front::Expr::Loop& expr);
    front::Type check_break(const front::Expr::Break& expr);
    front::Type check_while(const front::Expr::While& expr);
    front::Type check_while_let(const front::Expr::WhileLet& expr);
    front::Type check_for(const front::Expr::For& expr);
    front::Type check_match(const front::Expr::Match& expr, bool used);

    // Calls (check_call.cpp).
    // A callee's signature: the parameters from first_param on (a receiver
    // may be skipped), borrowed from the table or from `owned`.
    struct CallSignature {
        const std::vector<front::Type>* params = nullptr;
        std::size_t first_param = 0;
        const front::Type* ret = nullptr;
        const std::vector<std::string>* generics = nullptr;
        bool is_async = false;
        std::unique_ptr<FunctionSignature> owned;
        void point_at(const FunctionSignature& signature);
    };
    // Keeps a signature borrowed from the table on borrowed_signatures_
    // while it is in use.
    class BorrowedSignature {
      public:
        BorrowedSignature(TypeChecker& checker, CallSignature& callee);
        ~BorrowedSignature();
        BorrowedSignature(const BorrowedSignature&) = delete;
        BorrowedSignature& operator=(const BorrowedSignature&) = delete;

      private:
        TypeChecker& checker_;
        std::size_t depth_ = checker_.borrowed_signatures_.size();
    };
    // Gives every borrowed signature its own copy; called before the table
    // of functions changes.
    void own_borrowed_signatures();
    front::Type check_constructor(const std::string& name, const std::vector<front::Expr>& args);
    std::optional<front::Type> check_variant_constructor(const std::string& name,
                                                         const std::vector<front::Expr>& args);
    std::optional<CallSignature> resolve_callee(const std::string& name, bool self_call);
    // The arguments' types, in order.
    std::vector<front::Type> check_arguments(const std::string& name, const CallSignature& callee,
                                             const std::vector<front::Expr>& args,
                                             const std::vector<front::Type>& type_args);
    void check_bound_args(const std::string& name, const std::vector<std::string>& generics,
                          const std::vector<front::Type>& params,
                          const std::vector<front::Expr>& args,
                          const std::vector<front::Type>& arg_types,
                          const std::vector<front::Type>& given);
    front::Type check_call_expr(const front::Expr::Call& call, const front::Type* field_object);
    front::Type method_call_type(const front::Expr::MethodCall& call, const front::Type& r);
    bool fills_empty_container(const front::Expr::MethodCall& call, const front::Type& r);
    front::Type user_method_call(const std::string& type_name, const front::Expr::MethodCall& call);
    void refuse_field_call(const std::string& type_name, const front::Expr::MethodCall& call) const;
    front::Type declared_method_call(const std::string& name, const front::Expr::MethodCall& call);
    // Records the type arguments of a generic call; open ones are kept for
    // take_expected to fix.
    template <class CallNode>
    void note_bound(const CallNode& call, BoundCall bound);
    // When `value` is a generic call whose type arguments are open, fixes
    // them by `expected`, the type the value goes to, and records the call's
    // type so fixed.
    void close_open_call(const front::Expr& value, const front::Type& type,
                         const front::Type& expected);
    template <class CallNode>
    void close_call(const front::Expr& value, const CallNode& call, const front::Type& type,
                    const front::Type& expected);
    std::optional<front::Type> builtin_value_method(const front::Type& r,
                                                    const front::Expr::MethodCall& call);
    bool is_value_clone(const front::Type::Custom& type, const front::Expr::MethodCall& call) const;
    void refuse_builtin_type_args(const Builtin& builtin, const front::Expr::MethodCall& call,
                                  const front::Type& r) const;
    front::Type function_taking_method(const Builtin& builtin, const front::Type& r,
                                       const front::Expr::MethodCall& call);
    std::optional<front::Type> builtin_module_call(const std::string& name,
                                                   const front::Expr::MethodCall& call);
    front::Type builtin_call(const std::string& name, const Builtin& builtin,
                             const std::vector<front::Expr>& args);
    bool is_handle_type(const std::string& name) const;
    front::Type from_slice_type(const front::Expr::MethodCall& call);
    void refuse_hidden_handle(const std::string& name, const Builtin& builtin) const;
    front::Type enum_variant_call(const std::string& enum_name, const EnumDeclaration& decl,
                                  const std::vector<front::Type>& payload,
                                  const std::vector<front::Expr>& args);
    // A variant of one of the program's enums written as a path
    // (Maybe::Just(4), Shape::Circle(1.0)); none when the path names no
    // such variant.
    std::optional<front::Type> variant_call(const std::vector<std::string>& segments,
                                            const std::vector<front::Expr>& args);
    // A method of an instance of a generic struct or enum (p.first() on a
    // Pair<Int>): the impl's signature with the instance's arguments in
    // place of its parameters, entered under the instance's name; none when
    // `r` is no such instance or its type declares no such method.
    std::optional<front::Type> instance_method_call(const front::Type& r,
                                                    const front::Expr::MethodCall& call);

    // The scopes form a stack: the global scope at the bottom (a hashed
    // map, since it holds every item's name), and above it the bindings of
    // the inner scopes in declaration order, each scope starting at its
    // entry of local_scope_starts_. A name declared again in the same scope
    // is bound again above its first binding, which it hides from then on.
    std::unordered_map<std::string, front::Type> globals_;
    bool global_scope_open_ = true;
    std::vector<LocalBinding> locals_;
    std::vector<std::size_t> local_scope_starts_;
    // Each local name's newest binding, while local_indexed_.
    std::unordered_map<std::string, std::size_t> local_index_;
    bool local_indexed_ = false;
    // The chain links check_expr has yet to type, innermost call's last.
    std::vector<const front::Expr*> chain_links_;
    std::vector<std::string> errors_;
    front::SourcePos soft_error_pos_;  // of the first soft error
    front::SourcePos error_pos_;
    bool report_undeclared_calls_ = true;
    // Calls of names nothing declared when they were checked, in order.
    std::vector<std::pair<std::string, front::SourcePos>> undeclared_calls_;
    front::SourcePos current_call_pos_;  // of the call being checked
    std::vector<CallSignature*> borrowed_signatures_;
    // The generic calls whose type arguments are still open (Unknown
    // inside), by their Call or MethodCall node.
    std::unordered_map<const void*, BoundCall> open_calls_;
    std::optional<front::Type> current_return_;
    ClosureReturns* closure_returns_ = nullptr;
    // The type a receiver written `self`, `&self` or `&mut self` has in the
    // methods being checked: a reference to the impl's own type (a method
    // receives its value by address); nothing outside an impl and in a
    // generic impl, whose receiver stays the parser's placeholder.
    std::optional<front::Type> impl_self_;
    // How many loops enclose the expression being checked, within the
    // innermost function or closure: break and continue need one.
    // The loops around the code being checked, innermost last: whether it
    // is a `loop` (which may give a value), the type its breaks' values
    // agree on so far, and whether a break without a value was seen.
    struct LoopFrame {
        bool gives_value = false;
        std::optional<front::Type> value;
        bool bare_break = false;
    };
    std::vector<LoopFrame> loop_frames_;
    // The parameter types a builtin method passes the closure being checked
    // next (see function_taking_method); null otherwise.
    const std::vector<front::Type>* lambda_param_hints_ = nullptr;
    // Where the check stands between expressions: what check_item and the
    // places that go on after a TypeError put back, since the error leaves
    // the scopes, loops and closure it was thrown from open, and those
    // point into frames of the checker that have returned.
    struct CheckState {
        std::size_t scope_depth = 0;
        std::size_t chain_links = 0;
        std::optional<front::Type> current_return;
        ClosureReturns* closure_returns = nullptr;
        std::vector<LoopFrame> loop_frames;
        std::optional<front::Type> impl_self;
        bool bare_variant_scrutinee = false;
    };
    CheckState save_state() const;
    void restore_state(CheckState state);
    // While the patterns of a match on a bare Ok(..), Err(..) or Some(..)
    // are checked (see check_match).
    bool bare_variant_scrutinee_ = false;
    // Set just before check_expr on an expression whose value nothing uses
    // (a statement that is not its block's value, a loop's body, the body of
    // a function or closure); check_expr takes it back at once, so it never
    // reaches the expression's parts.
    bool discard_next_value_ = false;
    // Whether the program imports a module, whose declarations a check of
    // the main file alone may not know.
    bool has_imports_ = false;
    TypeRecord* record_ = nullptr;
    DeclarationTable& decls_;
    // The declared enums and structs by the ends of their names, for a name
    // written without its module (custom_field_type).
    support::SuffixIndex<EnumDeclaration> enum_suffixes_;
    support::SuffixIndex<StructDeclaration> struct_suffixes_;
};

// Checks `items` with a checker of its own that keeps the type of every
// expression and binding in `record`, for the phases after the check (the
// items may be the checked program after later passes changed it). An item
// whose check fails keeps the types found before the failure; nothing is
// reported. `others` are the globals of the program's other files (their
// functions' signatures, structs, enums and constants), names of the items'
// global scope too, as in the check of the file.
void record_types(DeclarationTable& decls, const std::vector<front::Item>& items,
                  TypeRecord& record, const std::vector<front::Item>& others = {});

// Types the checker builds around other types (&x, vec![x], (x, y), lambdas)
// may hold at most this many nodes: without a bound, a chain of lets such as
// `let b = (a, a)` grows a type exponentially and later walks over it run out
// of memory or stack.
inline constexpr std::size_t max_built_type_nodes = 4096;

// Returns `type` when it holds at most max_built_type_nodes nodes; throws
// TypeError otherwise.
front::Type within_size_limit(front::Type type);

}  // namespace vyr::sema
