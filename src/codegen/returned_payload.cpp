// A `Some(x)`, `Ok(x)` or `Err(x)` whose argument is a number of the other
// kind than the payload the place it goes to declares (`Some(2)` returned from
// a function returning Option<Float>, bound to a `let` annotated so, passed to
// such a parameter, given to such a struct field or assigned to such a local,
// all of which the type checker allows): the argument is converted first, so
// the payload is stored the way the reader reads it.
#include <optional>
#include <string>

#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Type;

bool is_number_kind(const std::string& c_type) {
    return c_type == "int64_t" || c_type == "double";
}

}  // namespace

std::optional<Expr> with_payload_of(const Expr& value, const Type& expected) {
    const auto* call = value.get_if<Expr::Call>();
    if (!call || call->args.size() != 1) return std::nullopt;
    std::string name;
    if (const auto* ident = call->callee->get_if<Expr::Ident>()) name = ident->name;
    if (const auto* path = call->callee->get_if<Expr::Path>(); path && !path->segments.empty()) {
        name = path->segments.back();
    }
    std::optional<Type> side;
    if (name == "Some") side = option_payload_type(expected);
    if (name == "Ok") side = result_ok_type(expected);
    if (name == "Err") side = result_err_type(expected);
    if (!side) return std::nullopt;
    const std::string declared(c_type_name(*side));
    const std::string given = infer_c_type(call->args.front(), "");
    if (!is_number_kind(declared) || !is_number_kind(given) || declared == given) {
        return std::nullopt;
    }
    Expr converted = value;
    auto& args = converted.as<Expr::Call>().args;
    args.front() = Expr(Expr::Cast{front::make_box(Expr(args.front())), *side});
    return converted;
}

std::optional<Expr> with_declared_payload(const Expr& value) {
    const auto ret = current_return_type_get();
    if (!ret || inside_lambda()) return std::nullopt;
    return with_payload_of(value, *ret);
}

}  // namespace vyr::codegen
