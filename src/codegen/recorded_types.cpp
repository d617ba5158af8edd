// Reading the checker's record (see recorded_types.h).
#include "codegen/recorded_types.h"

#include "codegen/c_types.h"
#include "codegen/context.h"
#include "codegen/tables.h"
#include "sema/builtin_table.h"
#include "sema/type_shape.h"

namespace vyr::codegen {

using front::Type;

void use_type_record(GenerationContext& cx, const sema::TypeRecord* record) {
    // Keeps the pointer without taking ownership, so the record must outlive its use through `cx`.
    // With null the lookups below find nothing, and value_kind falls back to the C type it is
    // given.
    cx.record = record;
}

namespace {

// A struct or enum of the program, named exactly; a generic one is spelled
// by its instances, not here.
bool is_spelled_declared(GenerationContext& cx, const Type::Custom& custom) {
    if (!custom.args.empty()) return false;
    // Tested before the declared names, so a name that is also an alias is not reported as
    // spelled.
    if (type_alias_get(cx, custom.name)) return false;
    if (struct_defs_contains(cx, custom.name) || enum_defs_contains(cx, custom.name)) return true;
    // A builtin handle (a parsed JSON value, a database...) is the runtime's record.
    return sema::builtin_handle_c_type(custom.name).has_value();
}

}  // namespace

// Tells whether the type can be turned into a C type by name. One part that cannot be spelled
// makes the whole type unspelled, and most lookups below then return nothing rather than a partial
// answer.
bool is_spelled_type(GenerationContext& cx, const Type& type) {
    switch (type.kind()) {  // the common cases, at once
        case front::TypeKind::Int:
        case front::TypeKind::Float:
        case front::TypeKind::Bool:
        case front::TypeKind::Char:
        case front::TypeKind::String:
            return true;
        case front::TypeKind::Custom:
            // A name without arguments is settled here, so a bare "Vec" must pass as a declared
            // type and does not count as the builtin generic.
            if (type.as<Type::Custom>().args.empty()) {
                return is_spelled_declared(cx, type.as<Type::Custom>());
            }
            break;
        default:
            break;
    }
    // A worklist in place of recursion. For Map<String,Vec<Int>> it holds Map, then String and
    // Vec; Vec is taken next and adds Int, then Int and String pass and the empty list means true.
    // The entries point into `type`, so nothing is copied.
    std::vector<const Type*> pending{&type};
    while (!pending.empty()) {
        const Type* t = pending.back();
        pending.pop_back();
        switch (t->kind()) {
            case front::TypeKind::Int:
            case front::TypeKind::Float:
            case front::TypeKind::Bool:
            case front::TypeKind::Char:
            case front::TypeKind::String:
                break;
            case front::TypeKind::Array:
                pending.push_back(t->as<Type::Array>().element.get());
                break;
            case front::TypeKind::Tuple: {
                const auto& elements = t->as<Type::Tuple>().elements;
                // A tuple outside these bounds is refused before its elements are looked at.
                if (elements.size() < min_tuple_size || elements.size() > max_tuple_size)
                    return false;
                for (const Type& e : elements) pending.push_back(&e);
                break;
            }
            case front::TypeKind::Custom: {
                const auto& custom = t->as<Type::Custom>();
                const std::string_view base = sema::generic_base(*t);
                // The argument count is part of the test: a Vec with two arguments is not the
                // builtin one and falls through to the declared check, which refuses a type with
                // arguments.
                const bool builtin_generic = (base == "Vec" && custom.args.size() == 1) ||
                                             (base == "Option" && custom.args.size() == 1) ||
                                             (base == "Map" && custom.args.size() == 2) ||
                                             (base == "Result" && custom.args.size() == 2);
                if (builtin_generic) {
                    // A Result of nothing to use (Result<Void, String>) has
                    // no payload on that side.
                    for (const Type& arg : custom.args)
                        if (!arg.is<Type::Void>() || base != "Result") pending.push_back(&arg);
                    break;
                }
                // A struct or enum of the program, named exactly; a generic
                // one is spelled by its instances, not here.
                if (!is_spelled_declared(cx, custom)) return false;
                break;
            }
            case front::TypeKind::Func: {
                // A function held by a container (its C type is a function
                // pointer of these parts); a function value itself takes
                // its C type where it is declared.
                if (t == &type) return false;
                const auto& func = t->as<Type::Func>();
                for (const Type& p : func.params) pending.push_back(&p);
                // A Void result is skipped because the default case would refuse it; a Void
                // parameter is pushed and is refused.
                if (!func.ret->is<Type::Void>()) pending.push_back(func.ret.get());
                break;
            }
            default:
                // References end up here, as does `T?`. A caller that wants the type behind a
                // reference must strip it first, as recorded_value_type does.
                return false;
        }
    }
    return true;
}

// True for an `if` or if-let without an else and for a block. Most lookups below give no answer
// for these and leave the type to the caller.
bool takes_branch_type(const front::Expr& expr) {
    switch (expr.kind()) {
        case front::ExprKind::If:
            return !expr.as<front::Expr::If>().else_body;
        case front::ExprKind::IfLet:
            return !expr.as<front::Expr::IfLet>().else_body;
        case front::ExprKind::Block:
            return true;
        default:
            return false;
    }
}

namespace {

// A call of an async function gives its future, not the value the checker
// types it by (the value `.await` gives).
bool calls_async_function(GenerationContext& cx, const front::Expr& expr) {
    const auto* call = expr.get_if<front::Expr::Call>();
    if (!call || !call->callee) return false;
    // Recognises calls by plain name. A callee that is some other expression, such as a field,
    // counts as not async.
    const auto* ident = call->callee->get_if<front::Expr::Ident>();
    if (!ident) return false;
    return fn_is_async(cx, ident->name);
}

// Whether C reaches the value of `expr` through a pointer, `by_type` being
// what its recorded type says: a local's is how the local was declared, as a
// local holding `&s` points to the String where a &String parameter is the
// String itself.
bool reached_by_pointer(GenerationContext& cx, const front::Expr& expr, bool by_type) {
    const auto* ident = expr.get_if<front::Expr::Ident>();
    const std::string* local = ident ? local_c_type_find(cx, ident->name) : nullptr;
    // Once a local's C type is known it overrides `by_type` in both directions; expressions other
    // than plain names keep what the type says.
    if (!local || c_is_unknown(*local)) return by_type;
    return c_is_pointer(*local);
}

}  // namespace

// Null means "no answer from the record", not an error. The pointer returned is the record's own,
// not a copy.
const Type* recorded_type(GenerationContext& cx, const front::Expr& expr) {
    const sema::TypeRecord* record = cx.record;
    if (!record || takes_branch_type(expr) || calls_async_function(cx, expr)) return nullptr;
    const Type* type = record->find(expr);
    return type && is_spelled_type(cx, *type) ? type : nullptr;
}

const sema::Builtin* recorded_method_row(GenerationContext& cx,
                                         const front::Expr::MethodCall& call) {
    // Because recorded_type refuses references, a receiver recorded as `&Vec<Int>` finds no row
    // here.
    const Type* receiver = recorded_type(cx, *call.receiver);
    const auto kind = receiver ? sema::builtin_receiver_of(*receiver) : std::nullopt;
    return kind ? sema::find_builtin(*kind, call.method) : nullptr;
}

const Type* recorded_tuple_type(GenerationContext& cx, const front::Expr& expr) {
    const sema::TypeRecord* record = cx.record;
    // Unlike recorded_type, this does not turn away blocks or an `if` without an else, so a block
    // recorded as a tuple gets its type here.
    if (!record || calls_async_function(cx, expr)) return nullptr;
    const Type* type = record->find(expr);
    return type && type->is<Type::Tuple>() && is_spelled_type(cx, *type) ? type : nullptr;
}

std::optional<RecordedValue> recorded_value_type(GenerationContext& cx, const front::Expr& expr) {
    const sema::TypeRecord* record = cx.record;
    if (!record || takes_branch_type(expr) || calls_async_function(cx, expr)) return std::nullopt;
    const Type* type = record->find(expr);
    RecordedValue value;
    // Strips references layer by layer, because is_spelled_type refuses them. For `&&T` the loop
    // runs twice, and `pointer` becomes true if the C type of either layer is a pointer.
    while (type && type->is<Type::Ref>()) {
        const std::string_view c_type = c_type_name(cx, *type);
        value.pointer = value.pointer || c_is_pointer(c_type);
        type = type->as<Type::Ref>().inner.get();
    }
    if (!type || !is_spelled_type(cx, *type)) return std::nullopt;
    value.type = type;
    // Comes after the loop so that a local's declaration has the last word over what the reference
    // layers suggested.
    value.pointer = reached_by_pointer(cx, expr, value.pointer);
    return value;
}

// Gives the name of the struct itself even when the value is a reference, since the references are
// already stripped. Empty text covers both "no record" and "not a struct".
std::string recorded_struct_c_name(GenerationContext& cx, const front::Expr& expr) {
    const std::optional<RecordedValue> value = recorded_value_type(cx, expr);
    if (!value || !type_value_kind(cx, *value->type).is(ValueKind::Struct)) return "";
    return std::string(c_type_name(cx, *value->type));
}

std::optional<RecordedKind> recorded_kind_and_type(GenerationContext& cx,
                                                   const front::Expr& expr) {
    const sema::TypeRecord* record = cx.record;
    if (!record || takes_branch_type(expr)) return std::nullopt;
    // Answered before the record is searched, because the recorded type is that of the awaited
    // value. The type is null in this case, so callers must test it even when a kind is returned.
    if (calls_async_function(cx, expr))
        return RecordedKind{KindOfValue{ValueKind::Future, false, true}, nullptr};
    const Type* type = record->find(expr);
    if (!type) return std::nullopt;
    // No is_spelled_type test here: a kind can be known for a type whose C spelling is not.
    KindOfValue kind = type_value_kind(cx, *type);
    if (!kind.known()) return std::nullopt;
    kind.recorded = true;
    kind.pointer = reached_by_pointer(cx, expr, kind.pointer);
    return RecordedKind{kind, type};
}

std::optional<KindOfValue> recorded_value_kind(GenerationContext& cx, const front::Expr& expr) {
    if (std::optional<RecordedKind> recorded = recorded_kind_and_type(cx, expr))
        return recorded->kind;
    return std::nullopt;
}

// The record wins over `c_type`, which is consulted when the record has no known kind for the
// expression.
KindOfValue value_kind(GenerationContext& cx, const front::Expr& expr, std::string_view c_type) {
    if (std::optional<KindOfValue> recorded = recorded_value_kind(cx, expr)) return *recorded;
    return c_value_kind(c_type);
}

std::optional<std::string> recorded_c_type(GenerationContext& cx, const front::Expr& expr) {
    const Type* type = recorded_type(cx, expr);
    if (!type) return std::nullopt;
    return std::string(c_type_name(cx, *type));
}

const Type* recorded_type_as(GenerationContext& cx, const front::Expr& expr,
                             std::string_view c_type) {
    const Type* type = recorded_type(cx, expr);
    // Compares C spellings, so the recorded type is returned when it agrees with the C type the
    // caller already settled on. A mismatch gives null and the caller keeps its own.
    return type && c_type_name(cx, *type) == c_type ? type : nullptr;
}

// Three answers: nothing when no type is recorded, false for a recorded type other than a
// one-argument Future, true for that Future. The record is read as it stands, without the
// async-call or spelling tests.
std::optional<bool> recorded_future(GenerationContext& cx, const front::Expr& expr) {
    const sema::TypeRecord* record = cx.record;
    const Type* type = record ? record->find(expr) : nullptr;
    if (!type) return std::nullopt;
    return sema::is_generic(*type, "Future", 1);
}

// Looks up the let statement rather than its initialiser. A let recorded as a reference or a bare
// function gives null, as is_spelled_type refuses both.
const Type* recorded_let_type(GenerationContext& cx, const front::Stmt::Let& let) {
    const sema::TypeRecord* record = cx.record;
    if (!record) return nullptr;
    const Type* type = record->find_let(let);
    return type && is_spelled_type(cx, *type) ? type : nullptr;
}

// `position` picks the loop variable. A variable that holds a function is refused here;
// recorded_for_function handles that case.
const Type* recorded_for_var(GenerationContext& cx, const front::Expr::For& loop,
                             std::size_t position) {
    const sema::TypeRecord* record = cx.record;
    if (!record) return nullptr;
    const Type* type = record->find_for(loop, position);
    return type && is_spelled_type(cx, *type) ? type : nullptr;
}

const Type* recorded_function_result(GenerationContext& cx, const front::Expr& fn) {
    const sema::TypeRecord* record = cx.record;
    if (!record) return nullptr;
    const Type* type = record->find(fn);
    while (type && type->is<Type::Ref>()) type = type->as<Type::Ref>().inner.get();
    if (!type || !type->is<Type::Func>()) return nullptr;
    const Type& result = *type->as<Type::Func>().ret;
    // The `||` binds tighter than `?:`, so a Void result is returned too. That lets callers tell a
    // function known to give nothing (Void) from one whose result is not known (null). The pointer
    // leads into the recorded function type.
    return result.is<Type::Void>() || is_spelled_type(cx, result) ? &result : nullptr;
}

namespace {

// `type` when it is a function type whose parameters and result C can spell.
const Type* spelled_function(GenerationContext& cx, const Type* type) {
    // Checks the parts one by one because is_spelled_type refuses a function type at the top
    // level. The same rule applies to each part: a function taking Vec<Int> passes, while one
    // taking another function directly gives null.
    if (!type || !type->is<Type::Func>()) return nullptr;
    const auto& func = type->as<Type::Func>();
    for (const Type& param : func.params) {
        if (!is_spelled_type(cx, param)) return nullptr;
    }
    return func.ret->is<Type::Void>() || is_spelled_type(cx, *func.ret) ? type : nullptr;
}

}  // namespace

// References are not stripped here, so a reference to a function gives null, where
// recorded_function_result would look through it.
const Type* recorded_function_type(GenerationContext& cx, const front::Expr& expr) {
    const sema::TypeRecord* record = cx.record;
    if (!record || calls_async_function(cx, expr)) return nullptr;
    return spelled_function(cx, record->find(expr));
}

const Type* recorded_for_function(GenerationContext& cx, const front::Expr::For& loop,
                                  std::size_t position) {
    const sema::TypeRecord* record = cx.record;
    // A missing entry needs no test of its own, as spelled_function accepts null and returns it.
    return record ? spelled_function(cx, record->find_for(loop, position)) : nullptr;
}

const Type* recorded_lambda_param(GenerationContext& cx, const front::Expr::Lambda& lambda,
                                  std::size_t position) {
    const sema::TypeRecord* record = cx.record;
    if (!record) return nullptr;
    const Type* type = record->find_lambda_param(lambda, position);
    // A parameter recorded as a reference or a function gives null here, the same as one with no
    // record, so null must not be read as "untyped".
    return type && is_spelled_type(cx, *type) ? type : nullptr;
}

}  // namespace vyr::codegen
