// A number stored where an Option or Result declares a payload of the other
// number kind (`Some(2)` returned from a function returning Option<Float>,
// bound to a `let` annotated so, passed to such a parameter, given to such a
// field, assigned, pushed or inserted; all of which the type checker allows):
// the number is converted first, so the payload is stored the way its reader
// reads it. A Some, Ok or Err literal has its argument converted; an `if`, a
// `match` or a block has each of its values converted; a vector literal each
// element; any other value whose payload kinds are known is converted whole
// (a cast to the declared Option or Result type, written as C by
// payload_conversion_text).
#include <optional>
#include <string>

#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/tables.h"
#include "codegen/vec_copy.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Stmt;
using front::Type;

bool is_number_kind(const std::string& c_type) {
    return c_is_int(c_type) || c_is_float(c_type);
}

bool payload_kinds_differ(GenerationContext& cx, const Type& given, const Type& declared);

// True when `given` and `declared` are numbers of different kinds, or
// options or results whose payloads are (at any depth).
bool kinds_differ(GenerationContext& cx, const std::optional<Type>& given,
                  const std::optional<Type>& declared) {
    if (!given || !declared) return false;
    const std::string g(c_type_name(cx, *given)), d(c_type_name(cx, *declared));
    if (is_number_kind(g) && is_number_kind(d)) return g != d;
    return payload_kinds_differ(cx, *given, *declared);
}

// A number of the other kind than the number type `expected`, converted to
// it; none for any other value.
std::optional<Expr> number_converted(GenerationContext& cx, const Expr& value,
                                     const Type& expected) {
    const std::string declared(c_type_name(cx, expected));
    if (!is_number_kind(declared)) return std::nullopt;
    const std::string given = infer_c_type(cx, value, "");
    if (!is_number_kind(given) || declared == given) return std::nullopt;
    return Expr(Expr::Cast{front::make_box(Expr(value)), expected});
}

// A value stored inside another (a tuple's element, a vector's element)
// where `expected` is declared: a number converted to the declared kind, an
// Option, Result, tuple or vector by with_payload_of.
std::optional<Expr> element_converted(GenerationContext& cx, const Expr& value,
                                      const Type& expected) {
    if (auto number = number_converted(cx, value, expected)) return number;
    return with_payload_of(cx, value, expected);
}

std::string callee_word(const Expr::Call& call) {
    if (const auto* ident = call.callee->get_if<Expr::Ident>()) return ident->name;
    if (const auto* path = call.callee->get_if<Expr::Path>(); path && !path->segments.empty()) {
        return path->segments.back();
    }
    return {};
}

// `Some(..)`, `Ok(..)` or `Err(..)`: its other side holds nothing to convert.
bool is_variant_literal(const Expr::Call& call) {
    const std::string name = callee_word(call);
    return name == "Some" || name == "Ok" || name == "Err";
}

// `Some(x)`, `Ok(x)` or `Err(x)` with its argument converted to the payload
// `expected` declares on that side.
std::optional<Expr> literal_converted(GenerationContext& cx, const Expr& value,
                                      const Expr::Call& call, const Type& expected) {
    const std::string name = callee_word(call);
    std::optional<Type> side;
    if (name == "Some") side = option_payload_type(expected);
    if (name == "Ok") side = result_ok_type(expected);
    if (name == "Err") side = result_err_type(expected);
    if (!side) return std::nullopt;
    auto inner = element_converted(cx, call.args.front(), *side);
    if (!inner) return std::nullopt;
    Expr converted = value;
    converted.as<Expr::Call>().args.front() = std::move(*inner);
    return converted;
}

bool is_vec_literal(GenerationContext& cx, const Expr::Call& call) {
    const auto* ident = call.callee->get_if<Expr::Ident>();
    return ident && ident->name == "vec" && !local_c_type_contains(cx, "vec") &&
           !fn_params_find(cx, "vec");
}

// A vector literal with each element converted to the element type `expected`
// declares.
std::optional<Expr> elements_converted(GenerationContext& cx, const Expr& value,
                                       const Expr::Call& call, const Type& expected) {
    const auto element = vec_element_type(expected);
    if (!element) return std::nullopt;
    std::vector<std::optional<Expr>> converted;
    bool any = false;
    for (const Expr& arg : call.args) {
        converted.push_back(element_converted(cx, arg, *element));
        any = any || converted.back().has_value();
    }
    if (!any) return std::nullopt;
    Expr copy = value;
    auto& args = copy.as<Expr::Call>().args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (converted[i]) args[i] = std::move(*converted[i]);
    }
    return copy;
}

// The value of a statement list: its last statement, when that is an
// expression.
template <typename Body>
auto* tail_of(Body& body) {
    using Found = decltype(&body.back().template as<Stmt::Expr>().expr);
    if (body.empty()) return Found(nullptr);
    auto* last = body.back().template get_if<Stmt::Expr>();
    return last ? &last->expr : Found(nullptr);
}

// Calls `visit` on each value an if, if-let, match or block may yield.
template <typename E, typename Visit>
void visit_values(E& value, Visit&& visit) {
    auto body = [&](auto& stmts) {
        if (auto* tail = tail_of(stmts)) visit(*tail);
    };
    auto branches = [&](auto& branch) {
        body(branch.then_body);
        for (auto& link : branch.else_ifs) body(link.body);
        if (branch.else_body) body(*branch.else_body);
    };
    if (auto* branch = value.template get_if<Expr::If>()) return branches(*branch);
    if (auto* branch = value.template get_if<Expr::IfLet>()) return branches(*branch);
    if (auto* match = value.template get_if<Expr::Match>()) {
        for (auto& arm : match->arms) visit(arm.body);
        return;
    }
    if (auto* block = value.template get_if<Expr::Block>()) body(block->stmts);
}

// A tuple literal with each element converted to the type `expected`
// declares at its position.
std::optional<Expr> tuple_converted(GenerationContext& cx, const Expr& value,
                                    const Type::Tuple& expected) {
    const auto& elements = value.as<Expr::Tuple>().elements;
    if (elements.size() != expected.elements.size()) return std::nullopt;
    std::vector<std::optional<Expr>> converted;
    bool any = false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        converted.push_back(element_converted(cx, elements[i], expected.elements[i]));
        any = any || converted.back().has_value();
    }
    if (!any) return std::nullopt;
    Expr copy = value;
    auto& copied = copy.as<Expr::Tuple>().elements;
    for (std::size_t i = 0; i < copied.size(); ++i) {
        if (converted[i]) copied[i] = std::move(*converted[i]);
    }
    return copy;
}

bool yields_values(const Expr& value) {
    return value.is<Expr::If>() || value.is<Expr::IfLet>() || value.is<Expr::Match>() ||
           value.is<Expr::Block>();
}

// An if, match or block with each value it may yield converted.
std::optional<Expr> branches_converted(GenerationContext& cx, const Expr& value,
                                       const Type& expected) {
    std::vector<std::optional<Expr>> converted;
    bool any = false;
    visit_values(value, [&](const Expr& yielded) {
        converted.push_back(with_payload_of(cx, yielded, expected));
        any = any || converted.back().has_value();
    });
    if (!any) return std::nullopt;
    Expr copy = value;
    std::size_t i = 0;
    visit_values(copy, [&](Expr& yielded) {
        if (converted[i]) yielded = std::move(*converted[i]);
        ++i;
    });
    return copy;
}

// True when an Option or Result of type `given` holds a number of the other
// kind than `declared` on some side. References are left alone: the place
// they name keeps its own payload.
bool payload_kinds_differ(GenerationContext& cx, const Type& given, const Type& declared) {
    if (given.is<Type::Ref>() || given.is<Type::Ptr>()) return false;
    if (declared.is<Type::Ref>() || declared.is<Type::Ptr>()) return false;
    if (is_option_type(given) && is_option_type(declared)) {
        return kinds_differ(cx, option_payload_type(given), option_payload_type(declared));
    }
    if (is_result_type(given) && is_result_type(declared)) {
        return kinds_differ(cx, result_ok_type(given), result_ok_type(declared)) ||
               kinds_differ(cx, result_err_type(given), result_err_type(declared));
    }
    return false;
}

std::string holder_conversion(GenerationContext& cx, const std::string& holder, const Type& given,
                              const Type& declared);

// The C statement that moves a number payload of `holder` from the slot of
// `given` to the slot of `declared`; empty when the kinds agree. A payload
// that is itself an option or result is converted in a fresh copy of its box
// (the box may be shared with the value it was copied from).
std::string slot_conversion(GenerationContext& cx, const std::string& holder,
                            const std::optional<Type>& given, const std::optional<Type>& declared) {
    if (!kinds_differ(cx, given, declared)) return {};
    const std::string to(c_type_name(cx, *declared)), from(c_type_name(cx, *given));
    if (is_number_kind(to)) {
        return holder + ".data." + payload_member(to) + " = (" + to + ")" + holder + ".data." +
               payload_member(from) + ";";
    }
    const std::string c_holder = is_option_type(*declared) ? "VyrOption" : "VyrResult";
    const std::string inner = "_pc" + std::to_string(temp_counter_next(cx));
    return "{ " + c_holder + " " + inner + " = *(" + c_holder + "*)" + holder + ".data.ptr_val; " +
           holder_conversion(cx, inner, *given, *declared) + " " + holder +
           ".data.ptr_val = rt_payload_box(&" + inner + ", sizeof(" + c_holder + ")); }";
}

// The C statement that converts the number payloads of the option or result
// `holder` of type `given` to the kinds `declared` gives.
std::string holder_conversion(GenerationContext& cx, const std::string& holder, const Type& given,
                              const Type& declared) {
    if (is_option_type(declared)) {
        return "if (" + holder + ".tag == OPTION_SOME) { " +
               slot_conversion(cx, holder, option_payload_type(given),
                               option_payload_type(declared)) +
               " }";
    }
    return "if (" + holder + ".tag == RESULT_OK) { " +
           slot_conversion(cx, holder, result_ok_type(given), result_ok_type(declared)) +
           " } else { " +
           slot_conversion(cx, holder, result_err_type(given), result_err_type(declared)) + " }";
}

// True when a tuple of type `given` is written another way as `declared`:
// an element is a number of the other kind, or holds one.
bool converts_tuple(GenerationContext& cx, const Type& given, const Type& declared) {
    if (!given.is<Type::Tuple>() || given == declared) return false;
    const std::string marker = "_";
    return converted_value_text(cx, given, declared, marker) != marker;
}

}  // namespace

std::optional<std::string> tuple_conversion(GenerationContext& cx, const Expr::Cast& cast) {
    const Type& declared = cast.target_type;
    if (!declared.is<Type::Tuple>()) return std::nullopt;
    // Looked up again where the value is written, as payload_conversion does.
    const auto given = lang_type_of(cx, *cast.operand);
    const std::string text = render_expr(cx, *cast.operand);
    if (!given || !converts_tuple(cx, *given, declared)) return text;
    return converted_value_text(cx, *given, declared, text);
}

std::optional<Expr> with_payload_of(GenerationContext& cx, const Expr& value,
                                    const Type& expected) {
    const bool holder = is_option_type(expected) || is_result_type(expected);
    const auto* tuple = expected.get_if<Type::Tuple>();
    if (!holder && !tuple && !vec_element_type(expected)) return std::nullopt;
    if (tuple && value.is<Expr::Tuple>()) return tuple_converted(cx, value, *tuple);
    if (const auto* call = value.get_if<Expr::Call>()) {
        if (is_vec_literal(cx, *call)) return elements_converted(cx, value, *call, expected);
        if (is_variant_literal(*call)) {
            if (call->args.size() != 1) return std::nullopt;
            return literal_converted(cx, value, *call, expected);
        }
    }
    // `Option::None` holds no number (its type is only the function's).
    if (value.is<Expr::Path>()) return std::nullopt;
    if (yields_values(value)) return branches_converted(cx, value, expected);
    if (tuple) {
        // Any other tuple value is converted whole (see tuple_conversion).
        const auto given = lang_type_of(cx, value);
        if (!given || !converts_tuple(cx, *given, expected)) return std::nullopt;
        return Expr(Expr::Cast{front::make_box(Expr(value)), expected});
    }
    if (!holder) return std::nullopt;
    const auto given = lang_type_of(cx, value);
    if (!given || !payload_kinds_differ(cx, *given, expected)) return std::nullopt;
    return Expr(Expr::Cast{front::make_box(Expr(value)), expected});
}

std::optional<Expr> with_declared_payload(GenerationContext& cx, const Expr& value) {
    const auto ret = current_return_type_get(cx);
    if (!ret || inside_lambda(cx)) return std::nullopt;
    return with_payload_of(cx, value, *ret);
}

std::optional<std::vector<Expr>> args_with_payloads_of(GenerationContext& cx,
                                                       const std::vector<Expr>& args,
                                                       const std::vector<Type>& params) {
    std::optional<std::vector<Expr>> converted;
    for (std::size_t i = 0; i < args.size() && i < params.size(); ++i) {
        auto arg = with_payload_of(cx, args[i], params[i]);
        if (!arg) continue;
        if (!converted) converted = args;
        (*converted)[i] = std::move(*arg);
    }
    return converted;
}

void emit_owned_as(GenerationContext& cx, CSink& out, const Expr& value,
                   const std::optional<Type>& declared) {
    const auto converted = declared ? with_payload_of(cx, value, *declared) : std::nullopt;
    emit_owned_value(cx, out, converted ? *converted : value);
}

std::optional<PayloadConversion> payload_conversion(GenerationContext& cx, const Expr::Cast& cast) {
    const Type& declared = cast.target_type;
    if (!is_option_type(declared) && !is_result_type(declared)) return std::nullopt;
    // Names are looked up again where the value is written: one bound by a
    // match arm may hide the outer name the conversion was chosen by, and
    // then the value is written as it is.
    const auto given = lang_type_of(cx, *cast.operand);
    if (!given || !payload_kinds_differ(cx, *given, declared)) return PayloadConversion{"(", ")"};
    const std::string holder = is_option_type(declared) ? "VyrOption" : "VyrResult";
    const std::string temp = "_pc" + std::to_string(temp_counter_next(cx));
    const std::string convert = holder_conversion(cx, temp, *given, declared);
    return PayloadConversion{"({ " + holder + " " + temp + " = (",
                             "); " + convert + " " + temp + "; })"};
}

}  // namespace vyr::codegen
