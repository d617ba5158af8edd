#include "codegen/future_owner.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"
#include "front/ast_children.h"

namespace vyr::codegen {

using front::Expr;
using front::Stmt;

namespace {

// The registration key of the program's async method `call` runs, whose
// call is given a future of its own (completed_future_of): a static call on
// the type's name or a call on a value of the type. Empty for any other.
std::string async_method_called(GenerationContext& cx, const Expr::MethodCall& call) {
    if (!any_async_function(cx)) return "";
    std::string type;
    const auto* ident = call.receiver->get_if<Expr::Ident>();
    if (ident && !local_c_type_contains(cx, ident->name) && is_known_type_name(cx, ident->name)) {
        type = ident->name;
    } else if (const auto receiver = program_method_receiver(cx, *call.receiver)) {
        type = receiver->type;
    }
    if (type.empty()) return "";
    std::string key = method_c_name(type, call.method);
    return is_async_method(cx, key) ? key : "";
}

}  // namespace

std::string fresh_future_maker(GenerationContext& cx, const Expr& operand) {
    if (const auto* method = operand.get_if<Expr::MethodCall>())
        return async_method_called(cx, *method);
    const auto* call = operand.get_if<Expr::Call>();
    if (!call) return "";
    const auto* callee = call->callee->get_if<Expr::Ident>();
    // The registration gives exactly the async functions a future.
    if (!callee || local_c_type_contains(cx, callee->name) ||
        extern_fn_contains(cx, callee->name)) {
        return "";
    }
    const std::optional<bool> future = recorded_future(cx, operand);
    return (future ? *future : fn_is_async(cx, callee->name)) ? callee->name : "";
}

bool makes_fresh_future(GenerationContext& cx, const Expr& operand) {
    return !fresh_future_maker(cx, operand).empty();
}

void sole_owner_futures_set(GenerationContext& cx, const std::vector<Stmt>& body) {
    sole_owner_futures_assign(cx, {});
    // Only a call of the program's async function makes a fresh future.
    if (!any_async_function(cx)) return;
    // The walk keeps the names it meets by pointer; the sets are made only
    // when some let binds a fresh future, which most functions have none of.
    std::vector<const std::string*> let_names;    // a name for each let
    std::vector<const std::string*> fresh;        // names bound to a fresh future
    std::vector<const std::string*> other_reads;  // names read other than by `await`
    // The work list: statement lists and expressions, each with whether it
    // lies inside a closure, which may run after the scope has ended.
    std::vector<std::pair<const std::vector<Stmt>*, bool>> lists{{&body, false}};
    std::vector<std::pair<const Expr*, bool>> exprs;
    auto child_of = [&](bool in_lambda, bool awaited) {
        return [&, in_lambda, awaited](const front::Child& child) {
            if (child.stmts) lists.emplace_back(child.stmts, in_lambda);
            if (!child.expr) return;
            if (const auto* ident = child.expr->get_if<Expr::Ident>()) {
                if (!awaited || in_lambda || child.slot != front::Slot::Operand) {
                    other_reads.push_back(&ident->name);
                }
            }
            exprs.emplace_back(child.expr, in_lambda);
        };
    };
    while (!lists.empty() || !exprs.empty()) {
        if (!lists.empty()) {
            auto [stmts, in_lambda] = lists.back();
            lists.pop_back();
            for (const Stmt& stmt : *stmts) {
                if (const auto* let = stmt.get_if<Stmt::Let>()) {
                    let_names.push_back(&let->name);
                    if (!in_lambda && makes_fresh_future(cx, let->value))
                        fresh.push_back(&let->name);
                }
                front::for_each_child(stmt, child_of(in_lambda, false));
            }
            continue;
        }
        auto [expr, in_lambda] = exprs.back();
        exprs.pop_back();
        front::for_each_child(*expr, child_of(in_lambda || expr->is<Expr::Lambda>(),
                                              expr->is<Expr::Await>()));
    }
    if (fresh.empty()) return;
    std::map<std::string, int> lets;  // how often each name is bound by a let
    for (const std::string* name : let_names) ++lets[*name];
    std::set<std::string> read;
    for (const std::string* name : other_reads) read.insert(*name);
    std::vector<std::string> owners;
    for (const std::string* name : fresh) {
        if (lets[*name] == 1 && read.count(*name) == 0 &&
            std::find(owners.begin(), owners.end(), *name) == owners.end()) {
            owners.push_back(*name);
        }
    }
    sole_owner_futures_assign(cx, std::move(owners));
}

void sole_owner_futures_clear(GenerationContext& cx) {
    sole_owner_futures_assign(cx, {});
}

FutureSlot future_slot(KindOfValue kind, std::string_view c_type) {
    if (!kind.known() || kind.is(ValueKind::Handle)) {
        if (c_is_void(c_type)) return FutureSlot::Nothing;
        if (c_is_int(c_type) || c_is_bool(c_type) || c_is_char(c_type)) return FutureSlot::Integer;
        if (c_is_float(c_type)) return FutureSlot::FloatBits;
        return c_is_pointer(c_type) ? FutureSlot::Address : FutureSlot::Box;
    }
    if (kind.is(ValueKind::Void)) return FutureSlot::Nothing;
    if (kind.pointer || kind.is(ValueKind::Function)) return FutureSlot::Address;
    switch (kind.kind) {
        case ValueKind::Int:
        case ValueKind::Bool:
        case ValueKind::Char:
            return FutureSlot::Integer;
        case ValueKind::Float:
            return FutureSlot::FloatBits;
        default:
            return FutureSlot::Box;
    }
}

FutureSlot future_slot_of_type(GenerationContext& cx, const front::Type& type,
                               std::string_view c_type) {
    return future_slot(type_value_kind(cx, type), c_type);
}

std::string future_completion(FutureSlot slot, const std::string& c_type,
                              const std::string& value) {
    switch (slot) {
        case FutureSlot::Nothing:
            return "0";
        case FutureSlot::Integer:
            return "(int64_t)" + value;
        case FutureSlot::FloatBits:
            return "({ int64_t _bits; memcpy(&_bits, &" + value + ", sizeof _bits); _bits; })";
        case FutureSlot::Address:
            return "(int64_t)(intptr_t)" + value;
        case FutureSlot::Box:
            break;
    }
    return "({ " + c_type + "* _box = malloc(sizeof(" + c_type + ")); *_box = " + value + "; " +
           "(int64_t)(intptr_t)_box; })";
}

std::string completed_future_of(GenerationContext& cx, const std::string& key,
                                const std::string& call) {
    const std::string c_type = fn_c_return_type_get(cx, key).value_or("void");
    const std::optional<front::Type> result = fn_return_type_get(cx, key);
    const FutureSlot slot = result ? future_slot_of_type(cx, *result, c_type)
                                   : future_slot(KindOfValue{}, c_type);
    const std::string future = "_mfut_" + std::to_string(temp_counter_next(cx));
    std::string text = "({ VyrFuture " + future + " = vyr_future_new(NULL, NULL); ";
    if (slot == FutureSlot::Nothing) {
        text += call + "; vyr_future_complete(" + future + ", 0); ";
    } else {
        const std::string value = "_mval_" + std::to_string(temp_counter_next(cx));
        text += c_type + " " + value + " = " + call + "; vyr_future_complete(" + future + ", " +
                future_completion(slot, c_type, value) + "); ";
    }
    return text + future + "; })";
}

}  // namespace vyr::codegen
