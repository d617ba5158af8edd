// The type checker's state, scopes, the program pass, items, statements and
// the rule for `return`.
#include "sema/type_checker.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "sema/generic_args.h"
#include "sema/type_compat.h"
#include "sema/type_shape.h"

namespace vyr::sema {

using front::Expr;
using front::Item;
using front::Stmt;
using front::Type;

TypeChecker::TypeChecker(DeclarationTable& decls) : decls_(decls) {}

// ------------------------------------------------------------------ scopes

void TypeChecker::push_scope() {
    if (!global_scope_open_) {
        global_scope_open_ = true;  // the first scope after every scope was popped
        return;
    }
    local_scope_starts_.push_back(locals_.size());
}

void TypeChecker::pop_scope() {
    if (local_scope_starts_.empty()) {
        globals_.clear();
        global_scope_open_ = false;
        return;
    }
    const std::size_t start = local_scope_starts_.back();
    local_scope_starts_.pop_back();
    if (local_indexed_) {
        for (std::size_t at = locals_.size(); at > start; --at) {
            const LocalBinding& binding = locals_[at - 1];
            auto entry = local_index_.find(binding.name);
            if (binding.shadowed == no_binding)
                local_index_.erase(entry);
            else
                entry->second = binding.shadowed;
        }
    }
    locals_.resize(start);
    if (local_indexed_ && locals_.empty()) {
        local_index_.clear();
        local_indexed_ = false;
    }
}

std::optional<Type> TypeChecker::lookup_var(const std::string& name) const {
    if (const Type* bound = find_var(name)) return *bound;
    return std::nullopt;
}

std::size_t TypeChecker::local_slot(const std::string& name) const {
    if (local_indexed_) {
        auto found = local_index_.find(name);
        return found == local_index_.end() ? no_binding : found->second;
    }
    // Sizes and first bytes turn most names away before a full compare.
    for (std::size_t at = locals_.size(); at > 0; --at) {
        const std::string& bound = locals_[at - 1].name;
        if (bound.size() == name.size() && (name.empty() || bound[0] == name[0]) && bound == name)
            return at - 1;
    }
    return no_binding;
}

const Type* TypeChecker::find_var(const std::string& name) const {
    if (const std::size_t slot = local_slot(name); slot != no_binding) return &locals_[slot].type;
    auto global = globals_.find(name);
    return global == globals_.end() ? nullptr : &global->second;
}

void TypeChecker::refine_empty_container(const std::string& name, const Type& was, Type filled) {
    // Only a local is refined: a global's type is fixed by its declaration.
    const std::size_t slot = local_slot(name);
    if (slot == no_binding || locals_[slot].type != was) return;
    // The record gives the `let` the type its local holds once filled.
    if (record_ && locals_[slot].let) record_->note_let(*locals_[slot].let, filled);
    locals_[slot].type = std::move(filled);
}

void TypeChecker::declare_var(const std::string& name, Type type) {
    if (!global_scope_open_) global_scope_open_ = true;  // only after unbalanced pops by a caller
    if (local_scope_starts_.empty()) {
        globals_.insert_or_assign(name, std::move(type));
        return;
    }
    std::size_t shadowed = no_binding;
    if (local_indexed_) {
        auto [entry, inserted] = local_index_.try_emplace(name, locals_.size());
        if (!inserted) {
            shadowed = entry->second;
            entry->second = locals_.size();
        }
    }
    locals_.emplace_back(name, std::move(type), shadowed);
    if (!local_indexed_ && locals_.size() > local_search_limit) index_locals();
}

// Builds local_index_ over every live local, oldest first, so each name ends
// at its newest binding.
void TypeChecker::index_locals() {
    local_index_.reserve(locals_.size() * 2);
    for (std::size_t at = 0; at < locals_.size(); ++at) {
        auto [entry, inserted] = local_index_.try_emplace(locals_[at].name, at);
        locals_[at].shadowed = inserted ? no_binding : entry->second;
        entry->second = at;
    }
    local_indexed_ = true;
}

// ----------------------------------------------------------------- program

std::optional<std::string> TypeChecker::check_program(const std::vector<Item>& items) {
    try {
        bind_program_globals(items);
        for (const Item& item : items) check_item(item);
        if (std::optional<TypeError> undeclared = unresolved_call()) throw *undeclared;
    } catch (TypeError& error) {
        error_pos_ = error.pos;
        return std::move(error.message);
    }
    error_pos_ = soft_error_pos_;
    return soft_errors();
}

// Two functions of one name would be two C definitions of one symbol.
void TypeChecker::bind_program_globals(const std::vector<Item>& items) {
    globals_.reserve(globals_.size() + items.size());
    std::unordered_set<std::string_view> functions;
    functions.reserve(items.size());
    for (const Item& item : items) {
        if (const auto* function = item.get_if<Item::Function>()) {
            if (!functions.insert(function->name).second)
                throw TypeError{"Duplicate function: " + function->name, item.pos};
        }
        has_imports_ = has_imports_ || item.is<Item::Import>();
        bind_globals(item);
    }
}

std::optional<TypeError> TypeChecker::unresolved_call() const {
    for (const auto& [name, pos] : undeclared_calls_) {
        if (!decls_.functions.contains(name)) return TypeError{"Undefined function: " + name, pos};
    }
    return std::nullopt;
}

std::optional<std::string> TypeChecker::soft_errors() const {
    if (errors_.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& message : errors_) {
        if (!joined.empty()) joined += '\n';
        joined += message;
    }
    return joined;
}

// Pass 1: what later items may name before their declaration is checked.
void TypeChecker::bind_globals(const Item& item) {
    if (const auto* function = item.get_if<Item::Function>()) {
        std::vector<Type> params;
        for (const front::Param& param : function->params) params.push_back(param.ty);
        // Called through a value, an async function gives its future, as a
        // direct call does.
        Type ret = function->is_async ? generic_type("Future", {function->return_type})
                                      : function->return_type;
        declare_var(function->name, Type::func(std::move(params), std::move(ret)));
    } else if (const auto* structure = item.get_if<Item::Struct>()) {
        StructDeclaration decl{structure->generics, {}};
        for (const front::Param& field : structure->fields)
            decl.fields.emplace_back(field.name, field.ty);
        decls_.structs.insert_or_assign(structure->name, std::move(decl));
    } else if (const auto* enumeration = item.get_if<Item::Enum>()) {
        declare_var(enumeration->name, Type::custom(enumeration->name));
    } else if (const auto* block = item.get_if<Item::Extern>()) {
        for (const front::ExternFn& function : block->functions)
            declare_var(function.name, Type::func(function.param_types, function.return_type));
    } else if (const auto* constant = item.get_if<Item::Const>()) {
        // A constant has its declared type wherever it is used (`i < LIMIT`);
        // unbound, its name would read as an undeclared type and fail there.
        declare_var(constant->name, constant->ty);
    }
}

// Only functions and impl blocks are examined; a const initialiser is not typed.
void TypeChecker::check_item(const Item& item) {
    CheckState entry = save_state();
    try {
        if (const auto* function = item.get_if<Item::Function>()) {
            check_function(*function);
        } else if (const auto* impl = item.get_if<Item::Impl>()) {
            if (impl->generics.empty()) impl_self_ = Type::ref(Type::custom(impl->type_name));
            for (const Item& method : impl->methods) check_item(method);
            impl_self_.reset();
        }
    } catch (TypeError& error) {
        restore_state(std::move(entry));
        error.place(item.pos);
        throw;
    }
}

TypeChecker::CheckState TypeChecker::save_state() const {
    return {local_scope_starts_.size(), chain_links_.size(), current_return_, closure_returns_,
            loop_frames_,               impl_self_,          bare_variant_scrutinee_};
}

void TypeChecker::restore_state(CheckState state) {
    while (local_scope_starts_.size() > state.scope_depth) pop_scope();
    if (chain_links_.size() > state.chain_links) chain_links_.resize(state.chain_links);
    current_return_ = std::move(state.current_return);
    closure_returns_ = state.closure_returns;
    loop_frames_ = std::move(state.loop_frames);
    impl_self_ = std::move(state.impl_self);
    bare_variant_scrutinee_ = state.bare_variant_scrutinee;
    lambda_param_hints_ = nullptr;
    discard_next_value_ = false;
}

namespace {

// A receiver written without a type: the parser names its type "self" or
// "&self".
bool is_receiver_placeholder(const front::Param& param) {
    const auto* custom = param.ty.get_if<Type::Custom>();
    return param.name == "self" && custom && (custom->name == "self" || custom->name == "&self");
}

}  // namespace

// The body's own type is not examined: the parser turned the tail of a
// function with a return type into a `return`, which is checked.
void TypeChecker::check_function(const Item::Function& function) {
    current_return_ = function.return_type;
    push_scope();
    for (const front::Param& param : function.params)
        declare_var(param.name,
                    is_receiver_placeholder(param) && impl_self_ ? *impl_self_ : param.ty);
    discard_next_value_ = true;
    const Type value = check_expr(function.body);
    // The body's last expression is the returned value.
    const auto* block = function.body.get_if<Expr::Block>();
    const auto* last =
        block && !block->stmts.empty() ? block->stmts.back().get_if<Stmt::Expr>() : nullptr;
    if (last) take_expected(last->expr, value, function.return_type);
    pop_scope();
    current_return_.reset();
}

// -------------------------------------------------------------- statements

// The last statement's type, Void for an empty block.
Type TypeChecker::check_block(const std::vector<Stmt>& stmts, bool used) {
    if (stmts.empty()) return Type::Void{};
    for (std::size_t i = 0; i + 1 < stmts.size(); ++i) check_stmt(stmts[i], false);
    return check_stmt(stmts.back(), used);
}

Type TypeChecker::check_scoped_block(const std::vector<Stmt>& stmts, bool used) {
    push_scope();
    Type value = check_block(stmts, used);
    pop_scope();
    return value;
}

Type TypeChecker::check_pattern_block(const front::Pattern& pattern, const Type& value,
                                      const std::vector<Stmt>& stmts, bool used) {
    push_scope();
    try {
        check_pattern(pattern, value);
    } catch (TypeError&) {
        // A refutable pattern that does not fit is not an error here; the
        // names bound before the mismatch stay bound.
    }
    Type result = check_block(stmts, used);
    pop_scope();
    return result;
}

void TypeChecker::check_args(const std::vector<Expr>& args) {
    for (const Expr& arg : args) check_expr(arg);
}

namespace {

// The variable takes its initialiser's type even when an annotation is
// written: the annotation is only checked against it.
void check_annotation(const Stmt::Let& let, const Type& value) {
    if (!let.ty || let.ty->is<Type::Unknown>()) return;
    if (types_compatible(value, *let.ty) && stores_by_declared_kind(let.value, value, *let.ty))
        return;
    throw TypeError{"Type mismatch: expected " + type_text(*let.ty) + ", got " + type_text(value)};
}

}  // namespace

// Each statement kind has its own function, so that the frame this switch
// adds to every level of nesting stays small.
Type TypeChecker::check_stmt(const Stmt& stmt, bool used) {
    try {
        return check_stmt_kind(stmt, used);
    } catch (TypeError& error) {
        error.place(stmt.pos);
        throw;
    }
}

Type TypeChecker::check_stmt_kind(const Stmt& stmt, bool used) {
    switch (stmt.kind()) {
        case front::StmtKind::Let:
            return check_let(stmt.as<Stmt::Let>());
        case front::StmtKind::LetTuple:
            return check_let_tuple(stmt.as<Stmt::LetTuple>());
        case front::StmtKind::Expr:
            discard_next_value_ = !used;
            return check_expr(stmt.as<Stmt::Expr>().expr);
        case front::StmtKind::Return:
            check_return(stmt.as<Stmt::Return>().value);
            return Type::Void{};
        case front::StmtKind::DerefAssign:
            check_expr(stmt.as<Stmt::DerefAssign>().target);
            return check_expr(stmt.as<Stmt::DerefAssign>().value);
        case front::StmtKind::ExternBlock:
            record_extern_block(stmt.as<Stmt::ExternBlock>());
            return Type::Void{};
    }
    return Type::Void{};
}

// The variable has its annotation's type where one is written (it says what
// the initialiser is meant to be: `let v: Vec<Float> = Vec::new()`), else
// its initialiser's.
Type TypeChecker::check_let(const Stmt::Let& let) {
    Type t = check_expr(let.value);
    check_annotation(let, t);
    const bool annotated = let.ty && !let.ty->is<Type::Unknown>();
    if (!annotated) refuse_unknown_closure_params(let, t);
    Type bound = annotated ? *let.ty : t;
    if (annotated) take_expected(let.value, t, bound);
    if (record_) record_->note_let(let, bound);
    declare_var(let.name, std::move(bound));
    if (!local_scope_starts_.empty()) locals_.back().let = &let;
    return t;
}

// `let f = id(|x| x + 1)`: a closure given to a generic function comes back
// as a function whose parameter types nothing has said, and no later call
// of f can give its C form one. A written type on the closure's parameters
// or on the let says them.
void TypeChecker::refuse_unknown_closure_params(const Stmt::Let& let, const Type& value) const {
    if (!let.value.is<Expr::Call>() && !let.value.is<Expr::MethodCall>()) return;
    const auto* func = value.get_if<Type::Func>();
    if (!func || std::none_of(func->params.begin(), func->params.end(), holds_unknown)) return;
    throw TypeError{"The parameter types of " + let.name +
                    " are not known here: a closure given to a generic function needs them "
                    "written (|x: Int| ...), or the let its type (let " +
                    let.name + ": fn(Int) -> Int = ...)"};
}

// Names beyond the tuple's elements stay undeclared; a value that is no
// tuple declares every name Unknown.
Type TypeChecker::check_let_tuple(const Stmt::LetTuple& let) {
    Type t = check_expr(let.value);
    if (const auto* tuple = t.get_if<Type::Tuple>()) {
        const std::size_t n = std::min(let.names.size(), tuple->elements.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (record_) record_->note_let_tuple(let, i, tuple->elements[i]);
            declare_var(let.names[i], tuple->elements[i]);
        }
    } else {
        for (const std::string& name : let.names) declare_var(name, Type::Unknown{});
    }
    return t;
}

// An extern block in a body makes its functions callable by name (through
// the table), without binding variables.
void TypeChecker::record_extern_block(const Stmt::ExternBlock& block) {
    if (!block.functions.empty()) own_borrowed_signatures();
    for (const front::ExternFn& function : block.functions)
        decls_.functions.insert_or_assign(
            function.name, {function.name, {}, function.param_types, function.return_type});
}

void TypeChecker::check_return(const front::Box<Expr>& value) {
    if (!value) return bare_return();
    const Type t = check_expr(*value);
    if (current_return_) take_expected(*value, t, *current_return_);
    return_rule(t, value.get());
}

// A generic struct or enum value whose arguments the value leaves open
// (Maybe.Nothing) takes them from the type the place it goes to expects.
// So do the elements of a vector literal ([Either::Left(3), ...]).
void TypeChecker::take_expected(const Expr& value, const Type& type, const Type& expected) {
    if (!record_) return;
    if (value.is<Expr::Lambda>()) return retype_open_lambda(value, type, expected);
    if (type_generics(std::string(generic_base(type))))
        record_->note(value, fill_unknown_args(type, expected));
    close_open_call(value, type, expected);
    const auto* call = value.get_if<Expr::Call>();
    const auto* callee = call && call->callee ? call->callee->get_if<Expr::Ident>() : nullptr;
    if (callee && call->args.size() == 1)
        take_expected_payload(callee->name, call->args.front(), type, expected);
    const std::optional<Type> element = vector_element(expected);
    if (!callee || callee->name != "vec" || !element || call->args.empty()) return;
    for (const Expr& arg : call->args)
        if (const Type* given = record_->find(arg)) take_expected(arg, Type(*given), *element);
    // The literal's own element type is its first element's, now filled.
    const std::optional<Type> first = vector_element(type);
    if (first && type.is<Type::Array>())
        record_->note(value, Type::array(fill_unknown_args(*first, *element)));
}

// Some(x), Ok(x) and Err(x) of the built-in Option and Result: x takes the
// payload type of the Option or Result expected (`Some(id(|x| x + 1))` where
// an Option<fn(Int) -> Int> is expected).
void TypeChecker::take_expected_payload(const std::string& variant, const Expr& payload,
                                        const Type& type, const Type& expected) {
    const std::string_view base = generic_base(type);
    const std::vector<Type>* args = generic_args(expected);
    if (!args || generic_base(expected) != base) return;
    const bool some = variant == "Some" && base == "Option" && args->size() == 1;
    const bool ok = variant == "Ok" && base == "Result" && args->size() == 2;
    const bool err = variant == "Err" && base == "Result" && args->size() == 2;
    if (!some && !ok && !err) return;
    if (const Type* given = record_->find(payload))
        take_expected(payload, Type(*given), (*args)[err ? 1 : 0]);
}

// A closure checked before anything said its parameters' types (one given
// to a generic function, `id(|x| x + 1)`) is checked again with those of
// the function type it turns out to be, so that its parameters and body
// are recorded with them.
void TypeChecker::retype_open_lambda(const Expr& lambda, const Type& type, const Type& expected) {
    const auto* func = type.get_if<Type::Func>();
    const auto* wanted = expected.get_if<Type::Func>();
    if (!func || !wanted || func->params.size() != wanted->params.size()) return;
    if (std::none_of(func->params.begin(), func->params.end(), holds_unknown) ||
        std::any_of(wanted->params.begin(), wanted->params.end(), holds_unknown))
        return;
    lambda_param_hints_ = &wanted->params;
    check_expr(lambda);
    lambda_param_hints_ = nullptr;
}

// A Void or Unknown return type accepts any value.
void TypeChecker::return_rule(const Type& t, const Expr* value) {
    if (closure_returns_) {
        // A `return` inside a closure leaves the closure: every one of them
        // gives the same kind of value.
        if (!value) return bare_return();
        std::optional<Type>& first = closure_returns_->value;
        if (!first) return void(first = t);
        if (types_compatible(t, *first)) return;
        throw TypeError{"Return type mismatch: expected " + type_text(*first) + ", got " +
                        type_text(t)};
    }
    if (!current_return_) return;
    const Type& r = *current_return_;
    if (r.is<Type::Void>() || r.is<Type::Unknown>()) return;
    if (types_compatible(t, r) && (!value || stores_by_declared_kind(*value, t, r))) return;
    throw TypeError{"Return type mismatch: expected " + type_text(r) + ", got " + type_text(t)};
}

void TypeChecker::bare_return() {
    if (closure_returns_) closure_returns_->bare = true;
}

void record_types(DeclarationTable& decls, const std::vector<Item>& items, TypeRecord& record,
                  const std::vector<Item>& others) {
    TypeChecker checker(decls);
    checker.record_into(&record);
    checker.allow_undeclared_calls();
    try {
        checker.bind_program_globals(others);
        checker.bind_program_globals(items);
    } catch (const TypeError&) {
        return;  // the check of the program reports it; nothing is recorded
    }
    for (const Item& item : items) {
        try {
            checker.check_item(item);
        } catch (const TypeError&) {
            // The types found up to the error stay; the rest is left to the
            // generator's own rules.
        }
    }
}

}  // namespace vyr::sema
