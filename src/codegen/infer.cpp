// C type inference by kind of expression.
#include "codegen/infer.h"

#include <string_view>
#include <unordered_map>

#include "codegen/binary_chain.h"
#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/held_types.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/lower_match.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"
#include "sema/builtin_table.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::ExprKind;
using front::Stmt;

bool is_one_of(const std::string& name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

std::string strip_pointer(std::string text) {
    text.resize(c_without_pointer(text).size());
    return text;
}

bool is_value_text(const std::string& text) {
    return !text.empty() && !c_is_void(text);
}

// "Result" and "Option" are spelled with the runtime's names in C.
std::string runtime_enum_name(const std::string& name) {
    if (name == "Result") return "VyrResult";
    if (name == "Option") return "VyrOption";
    return name;
}

// The expression of a statement that gives a list's value.
const Expr* value_of_last(const std::vector<Stmt>& stmts) {
    if (stmts.empty()) return nullptr;
    const Stmt& last = stmts.back();
    if (const auto* expr = last.get_if<Stmt::Expr>()) return &expr->expr;
    if (const auto* ret = last.get_if<Stmt::Return>()) return ret->value.get();
    return nullptr;
}

// The C type of field `field` of the struct named by `type_text`.
std::optional<std::string> struct_field_type(GenerationContext& cx, const std::string& type_text,
                                             const std::string& field) {
    std::string_view base = type_text;
    base = c_without_pointer(base);
    const FieldList* fields = struct_defs_find(cx, base);
    if (!fields) return std::nullopt;
    for (const auto& [name, type] : *fields) {
        if (name == field) return std::string(c_type_name(cx, type));
    }
    return std::nullopt;
}

std::string infer_ident(GenerationContext& cx, const std::string& name,
                        const std::string& fallback) {
    // A local (or parameter) hides a type, module or constant of its name.
    // The names below are read where the checker's record has no type: the
    // copies of a generic function's body made for each of its instances.
    if (const std::string* local = local_c_type_find(cx, name)) return *local;
    if (auto constant = constant_type_get(cx, name)) return *constant;
    if (is_known_type_name(cx, name)) return name;
    if (name == "Vec" || name == "VyrVec") return "VyrVec";
    if (names_result(name)) return "VyrResult";
    if (names_option(name)) return "VyrOption";
    if (auto found = find_enum_of_variant(cx, name)) return runtime_enum_name(*found);
    return local_c_type_get_or(cx, name, fallback);
}

// The C type of a number computed from `operand` alone (its negation, its
// absolute value): a Float stays a Float, anything else is an Int.
std::string number_c_type(GenerationContext& cx, const Expr& operand) {
    return std::string(
        c_text_of_kind(value_kind(cx, operand).is(ValueKind::Float) ? ValueKind::Float
                                                                     : ValueKind::Int));
}

std::string infer_unary(GenerationContext& cx, const Expr::Unary& unary,
                        const std::string& fallback) {
    using front::UnaryOp;
    switch (unary.op) {
        case UnaryOp::Neg:
            return number_c_type(cx, *unary.operand);
        case UnaryOp::Not:  // the checker takes only a Bool, so the result is one
            return "int";
        case UnaryOp::Deref: {
            std::string inner = infer_c_type(cx, *unary.operand, "");
            if (!c_is_pointer(inner)) return fallback;
            inner = strip_pointer(inner);
            while (!inner.empty() && inner.back() == ' ') inner.pop_back();
            while (!inner.empty() && inner.front() == ' ') inner.erase(0, 1);
            return is_value_text(inner) ? inner : fallback;
        }
        default: {  // a reference
            const std::string inner = infer_c_type(cx, *unary.operand, "");
            if (inner.empty() || c_is_unknown(inner)) return "void*";
            return inner + "*";
        }
    }
}

// The qualifier and name a callee is called by.
std::pair<std::string, std::string> callee_parts(const Expr& callee) {
    if (const auto* ident = callee.get_if<Expr::Ident>()) return {"", ident->name};
    if (const auto* path = callee.get_if<Expr::Path>()) {
        if (path->segments.empty()) return {"", ""};
        return {path->segments.size() >= 2 ? path->segments.front() : "", path->segments.back()};
    }
    if (const auto* field = callee.get_if<Expr::Field>()) {
        const auto* object = field->object->get_if<Expr::Ident>();
        return {object ? object->name : "", field->field};
    }
    return {"", ""};
}

std::optional<std::string> infer_method_by_receiver_name(GenerationContext& cx,
                                                         const std::string& r,
                                                         const std::string& m);

// Q::f(...) answers as the dotted Q.f(...) does: a constructor or method of
// a type, a module's function; otherwise the qualifier (an enum variant, a
// static function returning its own type).
std::string infer_qualified_call(GenerationContext& cx, const std::string& qualifier,
                                 const std::string& name) {
    if (auto found = infer_method_by_receiver_name(cx, qualifier, name)) return *found;
    if (auto found = fn_c_return_type_get(cx, qualifier + "." + name)) return *found;
    if (imported_modules_contains(cx, qualifier)) {
        if (auto found = fn_c_return_type_get(cx, name)) return *found;
    }
    return qualifier;
}

std::string infer_call(GenerationContext& cx, const Expr::Call& call, const std::string& fallback) {
    const auto [qualifier, name] = callee_parts(*call.callee);
    if (qualifier == "Result" || name == "Ok" || name == "Err") return "VyrResult";
    if (qualifier == "Option" || name == "Some" || name == "None") return "VyrOption";
    if (!qualifier.empty()) return infer_qualified_call(cx, qualifier, name);
    if (const sema::Builtin* row = sema::find_builtin(sema::BuiltinReceiver::None, name);
        row && row->ret.is<front::Type::Generic>() && row->params.size() == 1 &&
        row->params.front() == row->ret && call.args.size() == 1 && !fn_params_find(cx, name) &&
        !local_c_type_contains(cx, name)) {
        // A builtin giving its argument's type (abs: fabs for a Float,
        // llabs for an Int). Any other's result type, which its arguments do
        // not change, is recorded under its name (register_builtin_return_types).
        return number_c_type(cx, call.args.front());
    }
    if (auto found = find_enum_of_variant(cx, name)) return runtime_enum_name(*found);
    if (is_print_call(cx, name)) return "void";
    if (name == "arena_create") return "Arena*";
    if (is_one_of(name, {"vec", "vec_new", "Vec_new", "Vec.new"})) return "VyrVec";
    if (call.callee->is<Expr::Ident>()) {
        // A local holding a function, recorded as "R (*)(P...)": the call gives R.
        if (const std::string* local = local_c_type_find(cx, name)) {
            if (const std::size_t at = local->find(" (*)("); at != std::string::npos) {
                return local->substr(0, at);
            }
        }
    }
    if (auto recorded = fn_c_return_type_get(cx, name)) return *recorded;
    return fallback;
}

// The name a receiver stands for: identifier, field name or last segment.
std::optional<std::string> receiver_name(const Expr& receiver) {
    if (const auto* ident = receiver.get_if<Expr::Ident>()) return ident->name;
    if (const auto* field = receiver.get_if<Expr::Field>()) return field->field;
    if (const auto* path = receiver.get_if<Expr::Path>()) {
        if (!path->segments.empty()) return path->segments.back();
    }
    return std::nullopt;
}

std::optional<std::string> infer_method_by_receiver_name(GenerationContext& cx,
                                                         const std::string& r,
                                                         const std::string& m) {
    if (m != "new") {
        if (auto recorded = fn_c_return_type_get(cx, method_c_name(r, m))) return recorded;
        return std::nullopt;
    }
    if (r == "Vec" || r == "VyrVec") return "VyrVec";
    if (r == "Map" || r == "VyrMap") return "VyrMap";
    if (struct_defs_contains(cx, r)) return r;
    if (auto recorded = fn_c_return_type_get(cx, method_c_name(r, "new"))) return recorded;
    return r;
}

std::optional<std::string> infer_method_by_table(GenerationContext& cx,
                                                 const Expr::MethodCall& call,
                                                 const std::string& receiver) {
    const std::string& m = call.method;
    const std::string s = strip_pointer(receiver);
    if (auto found = fn_c_return_type_get(cx, method_c_name(s, m))) return found;
    const auto* ident = call.receiver->get_if<Expr::Ident>();
    if (ident && !local_c_type_contains(cx, ident->name) &&
        imported_modules_contains(cx, ident->name)) {
        if (auto found = fn_c_return_type_get(cx, ident->name + "." + m)) return found;
    }
    if (auto found = fn_c_return_type_get(cx, m)) return found;
    return fn_c_return_type_get(cx, s + "___" + m);
}

std::string infer_method_call(GenerationContext& cx, const Expr::MethodCall& call,
                              const std::string& fallback) {
    const std::string& m = call.method;
    const auto* ident = call.receiver->get_if<Expr::Ident>();
    if (ident) {
        if (ident->name == "Result" || m == "Ok" || m == "Err") return "VyrResult";
        if (ident->name == "Option" || m == "Some" || m == "None") return "VyrOption";
    }
    // The receiver is inferred once: a chain a.f().g()... would otherwise be
    // inferred again at every level for every rule that looks at it. With
    // another default the answer is the same text, or that default when the
    // text is empty.
    const std::string receiver = infer_c_type(cx, *call.receiver, "");
    // A program type's own method first, then the built-in methods by the
    // receiver's C type.
    if (const std::string type = strip_pointer(receiver); is_known_type_name(cx, type)) {
        if (auto own = fn_c_return_type_get(cx, method_c_name(type, m))) return *own;
    }
    if (auto builtin = builtin_method_c_type(cx, call, receiver)) return *builtin;
    const bool local_receiver = ident && local_c_type_contains(cx, ident->name);
    if (auto r = receiver_name(*call.receiver); r && !local_receiver) {
        if (auto found = infer_method_by_receiver_name(cx, *r, m)) return *found;
    }
    if (auto found = infer_method_by_table(cx, call, receiver)) return *found;
    if (ident && enum_has_variant(cx, ident->name, m)) return runtime_enum_name(ident->name);
    return fallback;
}

std::string infer_field(GenerationContext& cx, const Expr::Field& field,
                        const std::string& fallback) {
    const std::string& f = field.field;
    if (const auto* ident = field.object->get_if<Expr::Ident>()) {
        const std::string* local = local_c_type_find(cx, ident->name);
        std::string t = local ? *local : std::string();
        if (ident->name == "self") t = current_self_type_get(cx).value_or(t);
        if (c_is_string(t) && f == "length") return "size_t";
        if (c_is_string(t) && f == "data") return "char*";
        if (enum_has_variant(cx, ident->name, f)) return ident->name;
        if (auto found = struct_field_type(cx, t, f)) return *found;
    }
    const std::string t2 = infer_c_type(cx, *field.object, "");
    if (const KindOfValue object = value_kind(cx, *field.object, t2);
        object.is(ValueKind::String) && !object.pointer) {
        if (f == "length") return "size_t";
        if (f == "data") return "char*";
    }
    if (auto found = struct_field_type(cx, t2, f)) return *found;
    return fallback;
}

std::string infer_index(GenerationContext& cx, const Expr::Index& index,
                        const std::string& fallback) {
    const std::string t = infer_c_type(cx, *index.object, "int64_t");
    const KindOfValue object = value_kind(cx, *index.object, t);
    if (object.is(ValueKind::Vector)) {
        std::optional<std::string> elem;
        if (const auto* ident = index.object->get_if<Expr::Ident>()) {
            elem = var_elem_type_get(cx, ident->name);
        }
        // A struct field's element type by the field's declared type.
        if (!elem) elem = held_c_type(cx, *index.object);
        return elem ? *elem : default_c_type();
    }
    if (object.is(ValueKind::String) && !object.pointer) return "char";
    return fallback;
}

std::string infer_if(GenerationContext& cx, const Expr::If& branch, const std::string& fallback) {
    if (!branch.else_body) return "void";
    if (auto found = block_value_c_type(cx, branch.then_body)) return *found;
    for (const front::ElseIfBranch& link : branch.else_ifs) {
        if (auto found = block_value_c_type(cx, link.body)) return *found;
    }
    if (auto found = block_value_c_type(cx, *branch.else_body)) return *found;
    auto current = current_return_c_type_get(cx);
    if (current && is_value_text(*current)) return *current;
    return fallback;
}

std::string infer_if_let(GenerationContext& cx, const Expr::IfLet& branch,
                         const std::string& fallback) {
    return iflet_value_c_type(cx, branch, fallback);
}

// The key the signature of the function `expr` calls is registered under:
// a function by its name (not a local holding one), `Type::f` and
// `module::f` by the entry each names, and a method call by the program's
// type its receiver names or is recorded as. None for any other expression.
std::optional<std::string> called_function_key(GenerationContext& cx, const Expr& expr) {
    const auto registered = [&cx](std::string key) -> std::optional<std::string> {
        if (!fn_c_return_type_get(cx, key)) return std::nullopt;
        return key;
    };
    if (const auto* call = expr.get_if<Expr::Call>()) {
        if (const auto* ident = call->callee->get_if<Expr::Ident>()) {
            if (local_c_type_contains(cx, ident->name)) return std::nullopt;
            return registered(ident->name);
        }
        const auto* path = call->callee->get_if<Expr::Path>();
        if (!path || path->segments.size() < 2) return std::nullopt;
        if (path->segments.size() == 2 && is_known_type_name(cx, path->segments[0])) {
            return registered(method_c_name(path->segments[0], path->segments[1]));
        }
        std::string dotted;
        for (const std::string& segment : path->segments) {
            dotted += (dotted.empty() ? "" : ".") + segment;
        }
        return registered(std::move(dotted));
    }
    const auto* method = expr.get_if<Expr::MethodCall>();
    if (!method) return std::nullopt;
    const auto* ident = method->receiver->get_if<Expr::Ident>();
    if (ident && !local_c_type_contains(cx, ident->name)) {
        if (is_known_type_name(cx, ident->name)) {
            return registered(method_c_name(ident->name, method->method));
        }
        if (imported_modules_contains(cx, ident->name)) {
            return registered(ident->name + "." + method->method);
        }
    }
    const front::Type* recorded = recorded_type(cx, *method->receiver);
    if (!recorded) return std::nullopt;
    if (const auto* ref = recorded->get_if<front::Type::Ref>()) recorded = ref->inner.get();
    if (!recorded->is<front::Type::Custom>()) return std::nullopt;
    return registered(method_c_name(std::string(c_type_name(cx, *recorded)), method->method));
}

std::string infer_match(GenerationContext& cx, const Expr::Match& match,
                        const std::string& fallback) {
    return match_value_c_type(cx, match, fallback);
}

// The value a future gives: the declared return type of the async function
// called, or the language type recorded for the local holding the future.
std::string infer_await(GenerationContext& cx, const Expr::Await& await,
                        const std::string& fallback) {
    if (auto f = called_function_key(cx, *await.operand)) {
        if (fn_is_async(cx, *f)) {
            if (auto ret = fn_return_type_get(cx, *f)) return std::string(c_type_name(cx, *ret));
        }
    }
    if (auto lang = lang_type_of(cx, *await.operand)) {
        const front::Type& value =
            sema::is_generic(*lang, "Future", 1) ? lang->as<front::Type::Custom>().args[0] : *lang;
        const std::string c(c_type_name(cx, value));
        if (!c.empty() && !c_is_future(c)) return c;
    }
    return fallback;
}

std::string infer_try(GenerationContext& cx, const Expr::Try& try_expr,
                      const std::string& fallback) {
    if (is_branching(*try_expr.operand)) {
        // An if or a match whose branches build the Ok or Some value.
        if (auto payload = chosen_payload_type(cx, *try_expr.operand)) {
            return std::string(c_type_name(cx, *payload));
        }
    }
    if (auto f = called_function_key(cx, *try_expr.operand)) {
        if (auto ret = fn_return_type_get(cx, *f)) {
            // The Some or Ok payload of the declared Option or Result: a
            // function is held by a C function pointer, a type C cannot
            // spell keeps its name.
            std::optional<front::Type> payload = sema::generic_base(*ret) == "Result"
                                                     ? sema::result_ok_payload(*ret)
                                                     : sema::option_payload(*ret);
            if (payload && payload->is<front::Type::Func>()) return c_declarator(cx, *payload, "");
            if (payload) {
                std::string c(c_type_name(cx, *payload));
                return (c_is_unknown(c) || c.empty()) ? lang_type_text(*payload) : c;
            }
        }
        auto recorded = fn_c_return_type_get(cx, *f);
        if (recorded && is_value_text(*recorded) && !c_is_result(*recorded) &&
            !c_is_option(*recorded)) {
            return *recorded;
        }
    }
    const std::string t = infer_c_type(cx, *try_expr.operand, fallback);
    if (!c_is_result(t) && !c_is_option(t)) return t;
    // A local, parameter or field: the payload its declaration holds.
    if (auto held = held_c_type(cx, *try_expr.operand); held && is_value_text(*held)) return *held;
    return fallback;
}

std::string infer_struct_lit(GenerationContext& cx, const std::string& name) {
    auto split_last = [&](const std::string& sep) { return name.rfind(sep); };
    std::string last = name, first = name;
    if (auto dot = split_last("."); dot != std::string::npos) {
        last = name.substr(dot + 1);
    } else if (auto colons = split_last("::"); colons != std::string::npos) {
        last = name.substr(colons + 2);
    }
    if (auto dot = name.find('.'); dot != std::string::npos) {
        first = name.substr(0, dot);
    } else if (auto colons = name.find("::"); colons != std::string::npos) {
        first = name.substr(0, colons);
    }
    return (enum_defs_contains(cx, first) && first != last) ? first : last;
}

std::string infer_block(GenerationContext& cx, const std::vector<Stmt>& stmts,
                        const std::string& fallback) {
    const Expr* value = value_of_last(stmts);
    if (!value) return fallback;
    bool lets = false;
    for (std::size_t i = 0; i + 1 < stmts.size(); ++i) lets = lets || stmts[i].is<Stmt::Let>();
    if (!lets) return infer_c_type(cx, *value, fallback);
    // The block's own locals are typed while its value is, as they will be
    // when the block is written (`{ let k = 3; match k { .. } }`).
    LocalScope scope(cx);
    for (std::size_t i = 0; i + 1 < stmts.size(); ++i) {
        const auto* let = stmts[i].get_if<Stmt::Let>();
        if (!let) continue;
        std::string t = let->ty ? std::string(c_type_name(cx, *let->ty)) : std::string();
        if (t.empty() || c_is_void(t)) {
            auto function = function_type_of_value(cx, let->value);
            t = function ? *function : infer_c_type(cx, let->value, "int64_t");
        }
        local_c_type_insert(cx, let->name, t);
        auto lang = let->ty ? std::optional<front::Type>(*let->ty) : lang_type_of(cx, let->value);
        if (lang && !lang->is<front::Type::Unknown>()) {
            local_type_insert(cx, let->name, *lang);
        } else {
            local_type_erase(cx, let->name);
        }
    }
    return infer_c_type(cx, *value, fallback);
}

std::string infer_literal(const front::Literal& literal) {
    switch (literal.kind()) {
        case front::LiteralKind::Int:
            return "int64_t";
        case front::LiteralKind::Float:
            return "double";
        case front::LiteralKind::Bool:
            return "int";
        case front::LiteralKind::String:
            return "rt_string_t";
        case front::LiteralKind::Char:
            return "char";
    }
    return "int64_t";
}

std::string infer_tuple(GenerationContext& cx, const Expr::Tuple& tuple,
                        const std::string& fallback) {
    if (tuple.elements.size() >= 2) return "VyrTuple" + std::to_string(tuple.elements.size());
    if (tuple.elements.size() == 1) return infer_c_type(cx, tuple.elements.front(), fallback);
    return fallback;
}

std::string infer_path(GenerationContext& cx, const Expr::Path& path, const std::string& fallback) {
    const auto& segments = path.segments;
    if (segments.size() >= 2 && enum_defs_contains(cx, segments[segments.size() - 2])) {
        return segments[segments.size() - 2];
    }
    return fallback;
}

std::string infer_slice(GenerationContext& cx, const Expr::Slice& slice,
                        const std::string& fallback) {
    const std::string t = infer_c_type(cx, *slice.object, "rt_string_t");
    const KindOfValue object = value_kind(cx, *slice.object, t);
    if (object.is(ValueKind::Vector)) return "VyrVec";
    // The bytes behind a C character pointer slice into a String too.
    const bool text = object.is(ValueKind::String) || c_is_byte_pointer(t);
    return text ? std::string(c_text_of_kind(ValueKind::String)) : fallback;
}

std::string infer_node(GenerationContext& cx, const Expr& expr, const std::string& fallback) {
    switch (expr.kind()) {
        case ExprKind::Literal:
            return infer_literal(expr.as<Expr::Literal>().value);
        case ExprKind::Ident:
            return infer_ident(cx, expr.as<Expr::Ident>().name, fallback);
        case ExprKind::Binary:
            return binary_chain_value(cx, expr.as<Expr::Binary>()).type;
        case ExprKind::Unary:
            return infer_unary(cx, expr.as<Expr::Unary>(), fallback);
        case ExprKind::Call:
            return infer_call(cx, expr.as<Expr::Call>(), fallback);
        case ExprKind::MethodCall:
            return infer_method_call(cx, expr.as<Expr::MethodCall>(), fallback);
        case ExprKind::If:
            return infer_if(cx, expr.as<Expr::If>(), fallback);
        case ExprKind::IfLet:
            return infer_if_let(cx, expr.as<Expr::IfLet>(), fallback);
        case ExprKind::Match:
            return infer_match(cx, expr.as<Expr::Match>(), fallback);
        case ExprKind::While:
        case ExprKind::WhileLet:
        case ExprKind::Loop:
        case ExprKind::Break:
        case ExprKind::Continue:
            return "void";
        case ExprKind::Lambda:
            return "void*";
        case ExprKind::Range:
            return "VyrVec";  // a range as a value is the vector of its Ints
        case ExprKind::Block:
            return infer_block(cx, expr.as<Expr::Block>().stmts, fallback);
        case ExprKind::Assign:
            return infer_c_type(cx, *expr.as<Expr::Assign>().value, "int64_t");
        case ExprKind::Field:
            return infer_field(cx, expr.as<Expr::Field>(), fallback);
        case ExprKind::Index:
            return infer_index(cx, expr.as<Expr::Index>(), fallback);
        case ExprKind::Slice:
            return infer_slice(cx, expr.as<Expr::Slice>(), fallback);
        case ExprKind::StructLit:
            return infer_struct_lit(cx, expr.as<Expr::StructLit>().name);
        case ExprKind::Path:
            return infer_path(cx, expr.as<Expr::Path>(), fallback);
        case ExprKind::Try:
            return infer_try(cx, expr.as<Expr::Try>(), fallback);
        case ExprKind::Await:
            return infer_await(cx, expr.as<Expr::Await>(), fallback);
        case ExprKind::Cast:
            return std::string(c_type_name(cx, expr.as<Expr::Cast>().target_type));
        case ExprKind::Tuple:
            return infer_tuple(cx, expr.as<Expr::Tuple>(), fallback);
        case ExprKind::ArrayRepeat:
            return "VyrVec";
        default:
            return fallback;
    }
}

// The child whose type a rule infers first. Postfix chains (a.f().g()...,
// a.b.c..., x???) are built by the parser with loops and can be as long as
// the input, so their links are answered from the innermost outwards below
// rather than by recursing down the whole chain.
const Expr* inferred_first_child(const Expr& expr) {
    switch (expr.kind()) {
        case ExprKind::MethodCall:
            return expr.as<Expr::MethodCall>().receiver.get();
        case ExprKind::Field:
            return expr.as<Expr::Field>().object.get();
        case ExprKind::Index:
            return expr.as<Expr::Index>().object.get();
        case ExprKind::Slice:
            return expr.as<Expr::Slice>().object.get();
        case ExprKind::Try:
            return expr.as<Expr::Try>().operand.get();
        case ExprKind::Unary:
            return expr.as<Expr::Unary>().operand.get();
        default:
            return nullptr;
    }
}

// Chains up to this length are inferred by plain recursion.
constexpr std::size_t short_chain = 32;

// The answers (with the empty default) of the links of a long chain, while
// one inference walks it; kept in the run's context. An answer for another
// default is the same text, or that default when the text is empty: no rule
// looks at its default other than to return it.
using ChainAnswers = std::unordered_map<const Expr*, std::string>;

ChainAnswers*& chain_answers(GenerationContext& cx) {
    return cx.chain_answers;
}

// Whether the chain under `expr` is longer than plain recursion takes.
bool is_long_chain(const Expr& expr) {
    std::size_t count = 0;
    for (const Expr* link = inferred_first_child(expr); link; link = inferred_first_child(*link)) {
        if (++count > short_chain) return true;
    }
    return false;
}

// The C type of a value whose recorded type C does not spell whole (a
// vector made empty and filled later, a map of a type parameter's values, a
// call giving nothing) but whose kind has one C type whatever its parts. A
// reference is left to the rules: C holds some by pointer, some by value.
std::optional<std::string> recorded_kind_c_type(GenerationContext& cx, const Expr& expr) {
    const std::optional<RecordedKind> recorded = recorded_kind_and_type(cx, expr);
    if (!recorded || recorded->kind.pointer) return std::nullopt;
    const front::Type* type = recorded->type;
    if (!type || type->is<front::Type::Ref>() || type->is<front::Type::Ptr>()) return std::nullopt;
    const ValueKind kind = recorded->kind.kind;
    switch (kind) {
        case ValueKind::Vector:
        case ValueKind::Map:
        case ValueKind::Option:
        case ValueKind::Result:
        case ValueKind::String:
            return std::string(c_text_of_kind(kind));
        case ValueKind::Void:  // a call of a function or builtin giving nothing
            if (expr.is<Expr::Call>()) return std::string(c_text_of_kind(kind));
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

KindOfValue value_kind(GenerationContext& cx, const Expr& expr) {
    if (std::optional<KindOfValue> recorded = recorded_value_kind(cx, expr)) return *recorded;
    return c_value_kind(infer_c_type(cx, expr, ""));
}

bool reached_through_pointer(GenerationContext& cx, const Expr& expr) {
    if (std::optional<KindOfValue> recorded = recorded_value_kind(cx, expr)) return recorded->pointer;
    return c_is_pointer(infer_c_type(cx, expr, ""));
}

std::string infer_c_type(GenerationContext& cx, const Expr& expr, const std::string& fallback) {
    if (std::optional<std::string> recorded = recorded_c_type(cx, expr)) return *recorded;
    if (std::optional<std::string> recorded = recorded_kind_c_type(cx, expr)) return *recorded;
    if (ChainAnswers* answers = chain_answers(cx)) {
        if (auto found = answers->find(&expr); found != answers->end()) {
            return found->second.empty() ? fallback : found->second;
        }
    }
    if (!is_long_chain(expr)) return infer_node(cx, expr, fallback);
    std::vector<const Expr*> links;
    for (const Expr* link = inferred_first_child(expr); link; link = inferred_first_child(*link)) {
        links.push_back(link);
    }
    ChainAnswers answers;
    const bool owner = chain_answers(cx) == nullptr;
    if (owner) chain_answers(cx) = &answers;
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        std::string answer = infer_node(cx, **link, "");
        chain_answers(cx)->insert_or_assign(*link, std::move(answer));
    }
    std::string result = infer_node(cx, expr, fallback);
    if (owner) chain_answers(cx) = nullptr;
    return result;
}

InferenceScope::InferenceScope(GenerationContext& cx, const Expr& expr) : cx_(cx) {
    // A short chain is inferred by plain recursion and keeps no answers.
    if (!is_long_chain(expr)) return;
    if (!chain_answers(cx)) {
        owned_ = std::make_unique<ChainAnswers>();
        chain_answers(cx) = owned_.get();
    }
    infer_c_type(cx, expr, "");  // fills the answers when the chain is long
}

InferenceScope::~InferenceScope() {
    if (owned_) chain_answers(cx_) = nullptr;
}

std::optional<std::string> block_value_c_type(GenerationContext& cx,
                                              const std::vector<Stmt>& stmts) {
    // Typed with the list's own locals, as a block is.
    std::string t = infer_block(cx, stmts, "");
    if (!is_value_text(t)) return std::nullopt;
    return t;
}

bool names_storage(GenerationContext& cx, const Expr& expr) {
    if (expr.is<Expr::Ident>() || expr.is<Expr::Index>() || expr.is<Expr::StructLit>()) return true;
    if (const auto* unary = expr.get_if<Expr::Unary>()) return unary->op == front::UnaryOp::Deref;
    if (const auto* field = expr.get_if<Expr::Field>()) {
        return names_storage(cx, *field->object) ||
               reached_through_pointer(cx, *field->object);
    }
    return false;
}

bool is_by_pointer_type(const front::Type& type) {
    const front::Type* inner = nullptr;
    if (const auto* ref = type.get_if<front::Type::Ref>()) inner = ref->inner.get();
    if (const auto* ptr = type.get_if<front::Type::Ptr>()) inner = ptr->inner.get();
    if (!inner) return false;
    const auto* custom = inner->get_if<front::Type::Custom>();
    return !(custom && (custom->name == "String" || custom->name == "str"));
}

std::optional<front::Type> fn_return_type_of(GenerationContext& cx, std::string name) {
    return fn_return_type_get(cx, name);
}
KindOfValue fn_return_kind(GenerationContext& cx, const std::string& name) {
    const std::optional<std::string> c_type = fn_c_return_type_get(cx, name);
    // An async function is declared with the type its future completes with.
    if (c_type && c_is_future(*c_type)) return {ValueKind::Future};
    if (const std::optional<front::Type> declared = fn_return_type_get(cx, name)) {
        const KindOfValue kind = type_value_kind(cx, *declared);
        if (kind.known()) return kind;
    }
    return c_value_kind(c_text_or_empty(c_type));
}
std::string default_c_type() {
    return "int64_t";
}
bool is_known_type_name(GenerationContext& cx, const std::string& name) {
    return enum_defs_contains(cx, name) || struct_defs_contains(cx, name);
}

std::optional<MethodReceiver> program_method_receiver(GenerationContext& cx,
                                                      const Expr& receiver) {
    MethodReceiver found;
    if (const auto value = recorded_value_type(cx, receiver)) {
        const KindOfValue kind = type_value_kind(cx, *value->type);
        if (kind.is(ValueKind::Struct) || kind.is(ValueKind::Enum)) {
            found.type = c_type_name(cx, *value->type);
            found.pointer = value->pointer;
        }
    }
    if (found.type.empty()) {
        const std::string t = infer_c_type(cx, receiver, "");
        found.type = c_without_pointer(t);
        found.pointer = c_is_pointer(t);
    }
    if (found.type.empty() || !is_known_type_name(cx, found.type)) return std::nullopt;
    return found;
}

}  // namespace vyr::codegen
