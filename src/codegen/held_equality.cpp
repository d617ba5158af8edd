// `==` and `!=` between two options or two results: equal variants holding
// equal payloads, not only equal variants (Some(1) == Some(2) is false).
#include <optional>
#include <string>

#include "codegen/c_types.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/payload.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::Expr;
using front::Type;

bool is_bare_none(const Expr& expr) {
    if (const auto* ident = expr.get_if<Expr::Ident>()) return ident->name == "None";
    if (const auto* path = expr.get_if<Expr::Path>()) {
        return !path->segments.empty() && path->segments.back() == "None";
    }
    return false;
}

// The payload type of one side (Some, Ok or Err) as either operand tells it.
std::optional<Type> side_type(const Expr::Binary& node, bool option, bool ok) {
    for (const Expr* operand : {node.left.get(), node.right.get()}) {
        const auto lang = lang_type_of(*operand);
        if (!lang) continue;
        const auto side = option ? option_payload_type(*lang)
                                 : (ok ? result_ok_type(*lang) : result_err_type(*lang));
        if (side && !side->is<Type::Unknown>()) return side;
    }
    return std::nullopt;
}

bool is_number_text(const std::string& c_type) {
    return c_type == "int64_t" || c_type == "int" || c_type == "char" || c_type == "double" ||
           c_type == "int32_t" || c_type == "uint8_t" || c_type == "uint32_t" ||
           c_type == "uint64_t";
}

// The test that the payloads held in `a` and `b` are equal.
std::string payload_equality(const std::optional<Type>& type, const std::string& a,
                             const std::string& b) {
    if (!type) refuse("`==` on options or results whose payload type is not known");
    const std::string c_type(c_type_name(*type));
    const std::string left = payload_load(c_type, a), right = payload_load(c_type, b);
    if (is_number_text(c_type)) return "(" + left + " == " + right + ")";
    if (c_type == "rt_string_t") return "rt_string_eq(" + left + ", " + right + ")";
    refuse("`==` on options or results holding " + lang_type_text(*type));
}

}  // namespace

HeldEqualityText held_equality_text(const Expr::Binary& node, const std::string& holder,
                                    bool left_pointer, bool right_pointer, bool negate) {
    const bool option = holder == "VyrOption";
    const std::string n = std::to_string(temp_counter_next());
    const std::string a = "_eqa_" + n, b = "_eqb_" + n;
    std::string test;
    if (option) {
        // A bare None on either side needs no payload type: equal tags
        // then mean both are None.
        const bool none = is_bare_none(*node.left) || is_bare_none(*node.right);
        test = a + ".tag == " + b + ".tag && (" + a + ".tag == OPTION_NONE || " +
               (none ? std::string("0") : payload_equality(side_type(node, true, true), a, b)) +
               ")";
    } else {
        test = a + ".tag == " + b + ".tag && (" + a + ".tag == RESULT_OK ? " +
               payload_equality(side_type(node, false, true), a, b) + " : " +
               payload_equality(side_type(node, false, false), a, b) + ")";
    }
    HeldEqualityText text;
    text.prefix = "({ " + holder + " " + a + " = " + (left_pointer ? "*(" : "(");
    text.middle = "); " + holder + " " + b + " = " + (right_pointer ? "*(" : "(");
    text.suffix = "); " + std::string(negate ? "!(" : "(") + test + "); })";
    return text;
}

}  // namespace vyr::codegen
