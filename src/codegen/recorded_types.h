// The checker's record as C generation reads it: the language type the
// checker gave an expression or binding, where that type says all C needs.
// Where the record holds nothing usable the callers fall back to working
// the type out from the tree and the tables (infer.h, lang_types.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "codegen/c_types.h"
#include "codegen/context.h"
#include "front/ast.h"
#include "sema/builtin_table.h"
#include "sema/type_record.h"

namespace vyr::codegen {

// Makes `record` the one the current generation run reads from now on
// (null: none). The record must describe the items generated while it is in
// use and outlive that use.
void use_type_record(GenerationContext& cx, const sema::TypeRecord* record);

// The recorded type of `expr`, when there is one and C can spell it whole:
// numbers, Bool, Char, String, the program's structs and enums, and vectors,
// maps, Options, Results and tuples of such types. None for an expression
// that takes its branch's type (see takes_branch_type).
const front::Type* recorded_type(GenerationContext& cx, const front::Expr& expr);
// The builtin row a method call runs, by the kind of value the checker
// recorded for its receiver; null when there is none.
const sema::Builtin* recorded_method_row(GenerationContext& cx,
                                         const front::Expr::MethodCall& call);
// The recorded type of `expr` when it is a tuple C can spell, branches
// included: every tuple of N elements has the same C type whatever its
// elements, so the branch an if or match takes its C type from does not
// change it, and the elements are read by the checker's types.
const front::Type* recorded_tuple_type(GenerationContext& cx, const front::Expr& expr);
// The recorded type of `expr` behind any references, under the same
// condition, and whether the expression's C value points to it.
struct RecordedValue {
    const front::Type* type = nullptr;
    bool pointer = false;
};
std::optional<RecordedValue> recorded_value_type(GenerationContext& cx, const front::Expr& expr);
// The C name of the program's struct `expr`'s value is (behind any
// reference), by the checker's record; empty when the record does not say
// the value is one.
std::string recorded_struct_c_name(GenerationContext& cx, const front::Expr& expr);
// The kind of `expr`'s value (see KindOfValue) by the checker's record: none
// where the record holds no type that tells it (a type parameter, a type not
// known), or for an expression whose C type is found from its parts (see
// takes_branch_type). A call of an async function gives its future.
std::optional<KindOfValue> recorded_value_kind(GenerationContext& cx, const front::Expr& expr);
// The same kind with the recorded type it was read from, for a caller that
// needs both (the type is null for a call of an async function, whose
// future the record does not hold).
struct RecordedKind {
    KindOfValue kind;
    const front::Type* type = nullptr;
};
std::optional<RecordedKind> recorded_kind_and_type(GenerationContext& cx, const front::Expr& expr);
// The kind of `expr`'s value: by the record where it tells it, else by
// `c_type`, the C type worked out for the expression.
KindOfValue value_kind(GenerationContext& cx, const front::Expr& expr, std::string_view c_type);
// Its C type text.
std::optional<std::string> recorded_c_type(GenerationContext& cx, const front::Expr& expr);
// The recorded function type of `expr` (a call giving a function), when C
// can spell its parameters and result.
const front::Type* recorded_function_type(GenerationContext& cx, const front::Expr& expr);
// The recorded type of `expr` (see recorded_type) when C holds its value as
// `c_type`; null otherwise (such as a value C holds as a function pointer).
const front::Type* recorded_type_as(GenerationContext& cx, const front::Expr& expr,
                                    std::string_view c_type);

// The recorded type of the local a `let` binds, under the same condition: a
// local bound to `Map.new()` or `Vec.new()` has the type of what it is filled
// with later.
const front::Type* recorded_let_type(GenerationContext& cx, const front::Stmt::Let& let);
// The recorded type of a `for` loop's variable at `position`, under the same
// condition.
const front::Type* recorded_for_var(GenerationContext& cx, const front::Expr::For& loop,
                                    std::size_t position);
// The recorded function type of a `for` loop's variable at `position`, when
// C can spell its parameters and result.
const front::Type* recorded_for_function(GenerationContext& cx, const front::Expr::For& loop,
                                         std::size_t position);
// The recorded result type of the function value `fn` (a closure, a
// function's name), when C can spell it or it is Void.
const front::Type* recorded_function_result(GenerationContext& cx, const front::Expr& fn);
// The recorded type of a closure's parameter at `position` (a parameter
// without a written type takes the one a builtin method passes it), under the
// same condition.
const front::Type* recorded_lambda_param(GenerationContext& cx, const front::Expr::Lambda& lambda,
                                         std::size_t position);

// Whether the checker typed `expr` as a future (a call of an async function
// gives one); none when it recorded no type for it.
std::optional<bool> recorded_future(GenerationContext& cx, const front::Expr& expr);

// Whether the C type of `expr` is found from its parts rather than from the
// record: a block (its last statement), an if or if-let without an else
// (which gives no value). An if with an else and a match have the type the
// checker joined their bodies' values to.
bool takes_branch_type(const front::Expr& expr);

// Whether C can spell `type` whole (see recorded_type).
bool is_spelled_type(GenerationContext& cx, const front::Type& type);

}  // namespace vyr::codegen
