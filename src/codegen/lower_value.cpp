// emit_expr's dispatch and the lowering of values and operators: literals,
// names, binary and unary operators, fields, indexing, struct and variant
// literals, paths, casts, tuples and array repetition.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "codegen/binary_chain.h"
#include "codegen/builtins.h"
#include "codegen/c_names.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/lang_types.h"
#include "codegen/lower_arms.h"
#include "codegen/lower_match.h"
#include "codegen/payload.h"
#include "codegen/recorded_types.h"
#include "codegen/string_owner.h"
#include "codegen/tables.h"
#include "codegen/tuple_box.h"
#include "codegen/value_helpers.h"
#include "codegen/vec_copy.h"
#include "sema/type_shape.h"

namespace vyr::codegen {
namespace {

using front::BinOp;
using front::Expr;
using front::ExprKind;

// The shortest text that reads back as the same double, positional, always
// with a point (2.0 gives "2.0", 1e-7 "0.0000001"): without it C would read a
// whole value as an integer, and `1.0 / 2.0` would divide integers.
std::string float_text(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : (value < 0 ? "-INFINITY" : "INFINITY");
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // A whole number stays a C double ("1.0", not the int "1": 1.0 / 4.0 is 0.25).
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string char_text(char32_t c) {
    switch (c) {
        case 0:
            return "'\\0'";
        case '\t':
            return "'\\t'";
        case '\n':
            return "'\\n'";
        case '\r':
            return "'\\r'";
        case '"':
            return "'\\\"'";
        case '\'':
            return "'\\''";
        case '\\':
            return "'\\\\'";
        default:
            break;
    }
    // A Char is one C byte; a character beyond ASCII has no such form, and
    // a multi-byte constant would be cut to one byte without a word.
    if (c >= 0x80) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
        throw GenerationError(std::string("the character literal ") + hex +
                              " is outside ASCII, and a Char is one byte in C (write it in a "
                              "String instead)");
    }
    return std::string("'") + static_cast<char>(c) + "'";
}

void emit_literal(CSink& out, const front::Literal& literal) {
    switch (literal.kind()) {
        case front::LiteralKind::Int:
            out << std::to_string(literal.as<front::Literal::Int>().value) << "LL";
            break;
        case front::LiteralKind::Float:
            out << float_text(literal.as<front::Literal::Float>().value);
            break;
        case front::LiteralKind::Bool:
            out << (literal.as<front::Literal::Bool>().value ? "1" : "0");
            break;
        case front::LiteralKind::String:
            out << escape_string_literal(literal.as<front::Literal::String>().value);
            break;
        case front::LiteralKind::Char:
            out << char_text(literal.as<front::Literal::Char>().value);
            break;
    }
}

std::string ident_text_of(GenerationContext& cx, const std::string& name) {
    using namespace std::string_view_literals;
    const std::string_view n = name;
    if (n == "Ok"sv) return "RESULT_OK";
    if (n == "Err"sv) return "RESULT_ERR";
    if (n == "None"sv) return "rt_option_none()";
    if (n == "Some"sv) return "OPTION_SOME";
    if (local_c_type_contains(cx, name)) return local_c_name(cx, name);
    return function_c_name(cx, name);  // a function as a value, or a constant
}

// ident_text_of written straight to the output.
void emit_ident(GenerationContext& cx, CSink& out, const std::string& name) {
    using namespace std::string_view_literals;
    const std::string_view n = name;
    if (n == "Ok"sv || n == "Err"sv || n == "None"sv || n == "Some"sv) {
        return void(out << ident_text_of(cx, name));
    }
    const bool local = local_c_type_contains(cx, name);
    if (!local && !fn_params_find(cx, name) && extern_fn_contains(cx, name)) {
        // An extern function taken as a value: the wrapper of the types its
        // declaration gives. One declared inside a function has none, nor
        // has one taking or giving anything but numbers.
        if (!extern_value_fn_contains(cx, name))
            refuse("an extern function taken as a value (only a top-level one of numbers is)");
        out << extern_value_name(name);
    } else if (!local) {
        out << function_c_name(cx, name);
    } else if (const std::string* renamed = local_c_rename_find(cx, name)) {
        out << *renamed;
    } else {
        if (is_reserved_c_name(name)) out << "vyr_";
        out << name;
    }
}

const char* binary_op_text(BinOp op) {
    switch (op) {
        case BinOp::Add:
            return " + ";
        case BinOp::Sub:
            return " - ";
        case BinOp::Mul:
            return " * ";
        case BinOp::Div:
            return " / ";
        case BinOp::Mod:
            return " % ";
        case BinOp::Eq:
            return " == ";
        case BinOp::Ne:
            return " != ";
        case BinOp::Lt:
            return " < ";
        case BinOp::Le:
            return " <= ";
        case BinOp::Gt:
            return " > ";
        case BinOp::Ge:
            return " >= ";
        case BinOp::And:
            return " && ";
        case BinOp::Or:
            return " || ";
        case BinOp::Shl:
            return " << ";
        case BinOp::Shr:
            return " >> ";
        case BinOp::BitAnd:
            return " & ";
        case BinOp::BitOr:
            return " | ";
    }
    return " ? ";
}

// The text around a number turned into a fresh runtime string, for `+` with
// a string. An integer is written with "%lld"; a double keeps its fraction
// with "%f" (the way println shows it) instead of being truncated to an
// integer, and its buffer is sized by a measuring snprintf first, since "%f"
// of a large double needs far more than 32 bytes.
std::pair<std::string, std::string> number_as_string(const std::string& c_type) {
    if (c_is_float(c_type)) {
        return {"({ rt_string_t _s; double _d = ",
                "; int _n = snprintf(NULL, 0, \"%f\", _d); _s.data = (char*)malloc(_n + 1); "
                "_s.length = snprintf(_s.data, _n + 1, \"%f\", _d); _s.ref_count = 1; _s; })"};
    }
    return {
        "({ rt_string_t _s; _s.data = (char*)malloc(32); _s.length = snprintf(_s.data, 32, "
        "\"%lld\", (long long)",
        "); _s.ref_count = 1; _s; })"};
}

// One level of a binary chain as the text before its left operand, between
// the operands, and after its right operand.
class BinaryText {
  public:
    // The plain C operator: "(" left op right ")", with no text to build.
    explicit BinaryText(const char* op) : plain_(op) {}
    BinaryText(std::string prefix, std::string middle, std::string suffix)
        : texts_(std::make_unique<Texts>(
              Texts{std::move(prefix), std::move(middle), std::move(suffix)})) {}
    std::string_view prefix() const { return texts_ ? std::string_view(texts_->prefix) : "("; }
    std::string_view middle() const { return texts_ ? std::string_view(texts_->middle) : plain_; }
    std::string_view suffix() const { return texts_ ? std::string_view(texts_->suffix) : ")"; }

  private:
    struct Texts {
        std::string prefix, middle, suffix;
    };
    const char* plain_ = nullptr;
    std::unique_ptr<Texts> texts_;
};

// A literal divisor other than 0 and -1 needs no check.
bool is_safe_divisor_literal(const Expr& expr) {
    const auto* literal = expr.get_if<Expr::Literal>();
    if (!literal || literal->value.kind() != front::LiteralKind::Int) return false;
    const auto value = literal->value.as<front::Literal::Int>().value;
    return value != 0 && value != -1;
}

// Integer `/` and `%` whose divisor may be zero or -1: both operands are
// evaluated once, in order. A zero divisor ends the program with a message on
// standard error and exit code 1, where C would leave the behaviour undefined
// (on x86 a signal); so does the one quotient that does not fit, the smallest
// Int divided by -1. A remainder by -1 is 0.
BinaryText checked_division(GenerationContext& cx, BinOp op) {
    const std::string k = std::to_string(temp_counter_next(cx));
    const std::string left = "_divl_" + k, right = "_divr_" + k;
    const char* what = op == BinOp::Div ? "division" : "remainder";
    auto fail = [](const std::string& message) {
        return "{ fflush(stdout); fputs(\"vyr runtime error: " + message +
               "\\n\", stderr); exit(1); } ";
    };
    std::string tail = "); if (" + right + " == 0) " + fail(std::string(what) + " by zero");
    if (op == BinOp::Div) {
        tail += "if (" + right + " == -1 && " + left + " == INT64_MIN) " +
                fail("division overflows (the smallest Int divided by -1)") + left + " / " + right +
                "; })";
    } else {
        tail += "(" + right + " == -1 ? 0 : " + left + " % " + right + "); })";
    }
    return {"({ __auto_type " + left + " = (", "); __auto_type " + right + " = (", tail};
}

// An operand of a concatenation that nothing else holds: a number turned
// into a string, or a new string (a literal, another concatenation, a call
// of a function returning one).
bool is_fresh_operand(GenerationContext& cx, const Expr& operand, bool is_string) {
    return !is_string || is_fresh_string(cx, operand);
}

// `+` with a string: both operands are evaluated once, in order, into
// temporaries; those made only for this concatenation (numbers written as
// text, literals, inner concatenations) are freed once it has copied them.
// A left operand made only for it is appended to in its own block instead,
// so `a + b + c + ...` and `s = s + x` in a loop copy each piece once.
BinaryText concatenation_text(GenerationContext& cx, const BinaryLevel& level) {
    const std::string k = std::to_string(temp_counter_next(cx));
    const std::string left = "_cl_" + k, right = "_cr_" + k, result = "_cs_" + k;
    const bool left_given_up = is_fresh_operand(cx, *level.node->left, level.left_string) ||
                               level.node->left.get() == cx.function.consumed_string;
    std::string prefix = "({ rt_string_t " + left + " = ";
    std::string middle = "; rt_string_t " + right + " = ";
    std::string suffix = "; rt_string_t " + result + " = rt_string_" +
                         (left_given_up ? "append(" : "concat(") + left + ", " + right + "); ";
    if (!level.left_string) {
        auto [before, after] = number_as_string(level.left_type);
        prefix += before;
        middle = after + middle;
    }
    if (!level.right_string) {
        auto [before, after] = number_as_string(level.right_type);
        middle += before;
        suffix = after + suffix;
    }
    if (is_fresh_operand(cx, *level.node->right, level.right_string)) {
        suffix += "rt_string_release(&" + right + "); ";
    }
    suffix += result + "; })";
    return {std::move(prefix), std::move(middle), std::move(suffix)};
}

// The type two operands are compared at: either side's, an Unknown
// argument of one (the payload of a bare None) filled from the other.
struct ComparedType {
    front::Type type;
    bool left_pointer = false, right_pointer = false;
};
std::optional<ComparedType> compared_type(GenerationContext& cx, const BinaryLevel& level) {
    const auto left = value_type_of(cx, *level.node->left, level.left_type);
    const auto right = value_type_of(cx, *level.node->right, level.right_type);
    if (!left && !right) return std::nullopt;
    ComparedType compared;
    compared.left_pointer = left ? left->pointer : c_is_pointer(level.left_type);
    compared.right_pointer = right ? right->pointer : c_is_pointer(level.right_type);
    if (left && right) {
        // The side C can spell whole (a declared type, not a bare `Err(1)`)
        // leads; the other fills what it leaves Unknown.
        compared.type = sema::fill_unknown_args(left->type, right->type);
        if (!is_spelled_type(cx, compared.type)) {
            compared.type = sema::fill_unknown_args(right->type, left->type);
        }
    } else {
        compared.type = left ? left->type : right->type;
    }
    return compared;
}

bool is_bare_none(const Expr& expr) {
    if (const auto* ident = expr.get_if<Expr::Ident>()) return ident->name == "None";
    if (const auto* path = expr.get_if<Expr::Path>()) {
        return !path->segments.empty() && path->segments.back() == "None";
    }
    return false;
}

bool is_float_operand(GenerationContext& cx, const Expr& operand, const std::string& c_type,
                      const front::Type* recorded_number) {
    if (recorded_number) return recorded_number->is<front::Type::Float>();
    if (auto recorded = recorded_value_type(cx, operand)) {
        return recorded->type->is<front::Type::Float>();
    }
    return c_is_floating(c_type);
}

bool is_ordering(BinOp op) {
    return op == BinOp::Lt || op == BinOp::Le || op == BinOp::Gt || op == BinOp::Ge;
}

// The cleanup of a new Option or Result operand of type `type`: its box
// goes once compared, with the String (or what a value of the program's
// enum holds) in it when that is its own; a helper written for the type is
// asked for into `release`. Empty for an operand that another holder may
// share, or a type without a box.
std::string compared_box_cleanup(GenerationContext& cx, const Expr& operand,
                                 const front::Type& type, bool pointer,
                                 std::optional<ReleaseHelper>& release) {
    if (pointer || !is_fresh_payload_box(cx, operand)) return {};
    if (gives_own_payload_strings(cx, operand)) {
        if (auto owned = payload_owned_box_cleanup(cx, type)) {
            std::string name = owned->name;
            if (!owned->declaration.empty()) release = std::move(*owned);
            return name;
        }
    }
    return payload_box_cleanup(cx, type);
}

}  // namespace

std::string dropped_value_cleanup(GenerationContext& cx, const Expr& operand,
                                  const front::Type& type, bool pointer,
                                  std::optional<ReleaseHelper>& release) {
    if (is_option_type(type) || is_result_type(type)) {
        return compared_box_cleanup(cx, operand, type, pointer, release);
    }
    if (enum_holds_released_parts(cx, type)) {
        if (pointer || !is_fresh_enum_of_new_strings(cx, operand)) return {};
        if (!release) release = enum_release_helper(cx, type);
        return release ? release->name : "";
    }
    if (!pointer && struct_release_helper(cx, type)) {
        // A struct literal of parts of its own, or the struct a call of the
        // program's own function gives, is held by nothing else.
        const bool owned = makes_struct_of_new_strings(
            cx, operand, [&cx](const std::string& name) { return local_c_type_contains(cx, name); });
        if (!owned) return {};
        if (!release) release = struct_release_helper(cx, type);
        return release ? release->name : "";
    }
    if (pointer || !sema::vector_element(type)) return {};
    return std::string(temporary_vector_cleanup(cx, operand).value_or(""));
}

namespace {

// `before left between right after`, an equality of two tuples, with each
// new operand caught in a temporary whose boxes (and the vectors and the
// Strings of its own in them) go once the comparison is made; unchanged
// when neither operand is new.
BinaryText held_tuple_operands(GenerationContext& cx, const BinaryLevel& level, bool left_pointer,
                               bool right_pointer, std::string before, std::string between,
                               std::string after) {
    std::string temps;
    auto caught = [&](const Expr& operand, bool pointer) -> std::pair<std::string, std::string> {
        const std::uint64_t mask = pointer ? 0 : owned_tuple_box_mask(cx, operand);
        if (mask == 0) return {"", ""};
        return {"(" + declare_tuple_temporary(cx, "_etup_", operand, mask, temps) + " = ", ")"};
    };
    const auto [left_open, left_close] = caught(*level.node->left, left_pointer);
    const auto [right_open, right_close] = caught(*level.node->right, right_pointer);
    if (temps.empty()) return BinaryText{std::move(before), std::move(between), std::move(after)};
    return BinaryText{"({ " + temps + before + left_open, left_close + between + right_open,
                      right_close + after + "; })"};
}

// `before left between right after`, an equality of two Options, Results
// or vectors, with each new operand caught in a holder that frees its box
// or block once the comparison is made; unchanged when neither operand is
// new.
BinaryText held_operands(GenerationContext& cx, const BinaryLevel& level, const front::Type& type,
                         bool left_pointer, bool right_pointer, std::string before,
                         std::string between, std::string after) {
    if (tuple_box_mask(type) != 0) {
        return held_tuple_operands(cx, level, left_pointer, right_pointer, std::move(before),
                                   std::move(between), std::move(after));
    }
    std::optional<ReleaseHelper> release;
    const std::string left_cleanup =
        dropped_value_cleanup(cx, *level.node->left, type, left_pointer, release);
    const std::string right_cleanup =
        dropped_value_cleanup(cx, *level.node->right, type, right_pointer, release);
    if (left_cleanup.empty() && right_cleanup.empty()) {
        return BinaryText{std::move(before), std::move(between), std::move(after)};
    }
    const std::string holder = c_type_of_type_expr(cx, type);
    const std::string k = std::to_string(temp_counter_next(cx));
    const std::string left = "_bl_" + k, right = "_br_" + k;
    auto declared = [&](const std::string& name, const std::string& cleanup, bool pointer) {
        const std::string c_type = holder + (pointer ? "* " : " ");
        return c_type + name +
               (cleanup.empty() ? "" : " __attribute__((cleanup(" + cleanup + ")))") + " = ";
    };
    return BinaryText{"({ " + (release ? release->declaration : "") +
                          declared(left, left_cleanup, left_pointer),
                      "; " + declared(right, right_cleanup, right_pointer),
                      "; " + before + left + between + right + after + "; })"};
}

// `==` and `!=` on values that are more than one C scalar: equal values,
// element by element. Nothing for numbers, Bool, Char and String.
std::optional<BinaryText> composite_equality(GenerationContext& cx, const BinaryLevel& level) {
    const bool negated = level.node->op == BinOp::Ne;
    // Numbers, Bools and Chars on both sides, as the checker recorded them,
    // compare as C scalars.
    const bool scalars = level.left_number && level.right_number;
    const auto compared = scalars ? std::nullopt : compared_type(cx, level);
    const bool holds_options = is_option_or_result_text(level.left_type) ||
                               is_option_or_result_text(level.right_type) ||
                               (compared && is_option_type(compared->type));
    if (holds_options && (is_bare_none(*level.node->left) || is_bare_none(*level.node->right))) {
        // Against None only the variants matter.
        const bool lp = compared ? compared->left_pointer : c_is_pointer(level.left_type);
        const bool rp = compared ? compared->right_pointer : c_is_pointer(level.right_type);
        std::string before = std::string("(") + (lp ? "(*(" : "((");
        std::string between =
            std::string(")).tag") + (negated ? " != " : " == ") + (rp ? "(*(" : "((");
        if (compared && (is_option_type(compared->type) || is_result_type(compared->type))) {
            return held_operands(cx, level, compared->type, lp, rp, std::move(before),
                                 std::move(between), ")).tag)");
        }
        return BinaryText{std::move(before), std::move(between), ")).tag)"};
    }
    if (compared && uses_value_helper(cx, compared->type)) {
        auto texts = equality_texts(cx, compared->type, compared->left_pointer,
                                    compared->right_pointer, negated);
        return held_operands(cx, level, compared->type, compared->left_pointer,
                             compared->right_pointer, std::move(texts.before),
                             std::move(texts.between), std::move(texts.after));
    }
    if (enum_defs_contains_base(cx, level.left_type) ||
        enum_defs_contains_base(cx, level.right_type)) {
        refuse("`==` on values whose type the checker left unknown");
    }
    return std::nullopt;
}

// `<`, `<=`, `>` and `>=`: Strings by their bytes; numbers and Chars as C
// orders them. Other values have no order.
std::optional<BinaryText> string_ordering(GenerationContext& cx, const BinaryLevel& level) {
    // Numbers, Bools and Chars on both sides, as the checker recorded them:
    // C orders them as they stand.
    if (level.left_number && level.right_number) return std::nullopt;
    const auto compared = compared_type(cx, level);
    std::string op = binary_op_text(level.node->op);  // " < "
    op = op.substr(1, op.size() - 2);
    const bool strings = compared ? compared->type.is<front::Type::String>()
                                  : level.left_string && level.right_string;
    if (strings) {
        const bool left_pointer = compared && compared->left_pointer;
        const bool right_pointer = compared && compared->right_pointer;
        auto texts = string_order_texts(cx, op, left_pointer, right_pointer);
        const bool fresh_left = !left_pointer && is_fresh_string(cx, *level.node->left);
        const bool fresh_right = !right_pointer && is_fresh_string(cx, *level.node->right);
        if (left_pointer || right_pointer || (!fresh_left && !fresh_right)) {
            return BinaryText{texts.before, texts.between, texts.after};
        }
        // A new string ordered is freed once the comparison is made.
        const std::string k = std::to_string(temp_counter_next(cx));
        const std::string left = "_ol_" + k, right = "_or_" + k;
        const char* hold = " __attribute__((cleanup(rt_string_release))) = ";
        return BinaryText{
            "({ rt_string_t " + left + (fresh_left ? hold : " = "),
            "; rt_string_t " + right + (fresh_right ? hold : " = "),
            "; " + texts.before + left + texts.between + right + texts.after + "; })"};
    }
    if (compared &&
        (uses_value_helper(cx, compared->type) || sema::generic_base(compared->type) == "Map")) {
        throw GenerationError("`" + op + "` compares values of type " +
                              lang_type_text(compared->type) +
                              ", which have no order (only numbers, Chars and Strings have one)");
    }
    return std::nullopt;
}

// A Float subtraction whose right operand C could prove is not -0.0 (a
// conversion from an Int, a sum, a call of fabs) and whose left operand it
// folds to +0.0: GCC folds 0.0 - x to -x there, which gives -0.0 for an x
// of 0.0 where the difference is +0.0. The right operand is read from a
// temporary, which C proves nothing about; a Float variable, field or
// literal needs none (a literal is folded exactly).
bool needs_signed_zero_subtraction(const BinaryLevel& level) {
    if (level.node->op != BinOp::Sub || !c_is_float(level.type)) return false;
    const Expr& right = *level.node->right;
    if (right.is<Expr::Literal>()) return false;
    const bool float_right = c_is_float(level.right_type);
    return !(float_right && (right.is<Expr::Ident>() || right.is<Expr::Field>()));
}

BinaryText binary_text(GenerationContext& cx, const BinaryLevel& level) {
    const BinOp op = level.node->op;
    if (needs_signed_zero_subtraction(level)) {
        const std::string right = "_fsr_" + std::to_string(temp_counter_next(cx));
        return {"(", " - ({ double " + right + " = (", "); " + right + "; }))"};
    }
    if (op == BinOp::Add && (level.left_string || level.right_string)) {
        return concatenation_text(cx, level);
    }
    const bool equality = op == BinOp::Eq || op == BinOp::Ne;
    if (equality) {
        refuse_option_as_vector(cx, level.left_type, level.right_type);
        refuse_option_as_vector(cx, level.right_type, level.left_type);
        if (auto text = composite_equality(cx, level)) return std::move(*text);
    }
    if (equality && (level.left_string || level.right_string)) {
        const bool fresh_left = level.left_string && is_fresh_string(cx, *level.node->left);
        const bool fresh_right = level.right_string && is_fresh_string(cx, *level.node->right);
        if (!fresh_left && !fresh_right) {
            return {op == BinOp::Eq ? "rt_string_eq(" : "!rt_string_eq(", ", ", ")"};
        }
        // A new string compared is freed once the comparison is made.
        const std::string k = std::to_string(temp_counter_next(cx));
        const std::string left = "_el_" + k, right = "_er_" + k;
        const char* hold = " __attribute__((cleanup(rt_string_release))) = ";
        return {"({ rt_string_t " + left + (fresh_left ? hold : " = "),
                "; rt_string_t " + right + (fresh_right ? hold : " = "),
                std::string("; ") + (op == BinOp::Eq ? "" : "!") + "rt_string_eq(" + left + ", " +
                    right + "); })"};
    }
    if (is_ordering(op)) {
        if (auto text = string_ordering(cx, level)) return std::move(*text);
    }
    if (op == BinOp::Mod &&
        (is_float_operand(cx, *level.node->left, level.left_type, level.left_number) ||
         is_float_operand(cx, *level.node->right, level.right_type, level.right_number))) {
        return {"fmod((double)(", "), (double)(", "))"};
    }
    if ((op == BinOp::Div || op == BinOp::Mod) && c_is_integer(level.left_type) &&
        c_is_integer(level.right_type) && !is_safe_divisor_literal(*level.node->right)) {
        return checked_division(cx, op);
    }
    return BinaryText(binary_op_text(op));
}

void emit_binary_levels(GenerationContext& cx, CSink& out, const std::vector<BinaryLevel>& levels);

// Levels [from, to) of a chain: every level's opening text outermost first,
// the leftmost operand (or `start`, the temporary holding the levels before
// `from`), then each level's right operand from the innermost level out.
void emit_level_range(GenerationContext& cx, CSink& out, const std::vector<BinaryLevel>& levels,
                      std::size_t from, std::size_t to, const std::string& start) {
    // Most ranges are one level (`i + 1`), whose text needs no vector.
    std::optional<BinaryText> one;
    std::vector<BinaryText> many;
    if (to - from == 1) {
        one.emplace(binary_text(cx, levels[from]));
    } else {
        many.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) many.push_back(binary_text(cx, levels[i]));
    }
    const BinaryText* texts = one ? &*one : many.data();
    for (std::size_t i = to - from; i-- > 0;) out << texts[i].prefix();
    if (from == 0) {
        emit_expr(cx, out, *levels.front().node->left);
    } else {
        out << start;
    }
    for (std::size_t i = from; i < to; ++i) {
        out << texts[i - from].middle();
        // A right operand that is a chain, from the levels the analysis of
        // this chain made of it, unless the tables have changed since.
        if (!levels[i].right_levels.empty() && levels[i].right_version == table_version(cx)) {
            emit_binary_levels(cx, out, levels[i].right_levels);
        } else {
            emit_expr(cx, out, *levels[i].node->right);
        }
        out << texts[i - from].suffix();
    }
}

// A chain of more levels than this is written in segments of this many, each
// held in a temporary that the next segment starts from, so its C is nested
// this deep however long the chain is (GCC fails on an expression nested tens
// of thousands deep). The temporary holds exactly the value of the levels
// before it, so the order of evaluation, short-circuiting and the release of
// intermediate strings stay as in one expression.
constexpr std::size_t chain_segment_levels = 256;

void emit_binary_levels(GenerationContext& cx, CSink& out, const std::vector<BinaryLevel>& levels) {
    if (levels.size() <= chain_segment_levels) {
        emit_level_range(cx, out, levels, 0, levels.size(), std::string());
        return;
    }
    const std::string k = std::to_string(temp_counter_next(cx));
    out << "({ ";
    std::string previous;
    for (std::size_t from = 0; from < levels.size(); from += chain_segment_levels) {
        const std::size_t to = std::min(levels.size(), from + chain_segment_levels);
        const std::string name = "_chain_" + k + "_" + std::to_string(from / chain_segment_levels);
        out << "__auto_type " << name << " = ";
        emit_level_range(cx, out, levels, from, to, previous);
        out << "; ";
        previous = name;
    }
    out << previous << "; })";
}

void emit_binary(GenerationContext& cx, CSink& out, const Expr::Binary& binary) {
    emit_binary_levels(cx, out, analyse_binary_chain(cx, binary));
}

bool is_boxed_payload(const front::Type& type, const std::string& enum_name) {
    if (type.is<front::Type::Ref>() || type.is<front::Type::Ptr>()) return true;
    const auto* custom = type.get_if<front::Type::Custom>();
    return custom && (custom->name == enum_name || sema::is_generic(type, "Box", 1));
}

// A payload value, through a temporary of the enum's type when the payload
// is held by address.
void emit_payload(GenerationContext& cx, CSink& out, const Expr& value, bool boxed,
                  const std::string& enum_name, const std::optional<front::Type>& declared) {
    if (!boxed) return emit_owned_as(cx, out, value, declared);
    out << heap_spill_opening(enum_name);
    emit_owned_as(cx, out, value, declared);
    out << heap_spill_closing;
}

std::size_t position_of(const std::vector<std::string>& names, const std::string& name,
                        std::size_t fallback) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return fallback;
}

void emit_named_variant(GenerationContext& cx, CSink& out, const Expr::StructLit& lit,
                        const std::string& e, const std::string& v) {
    out << "(" << e << "){ .tag = " << variant_tag(cx, e, v) << ", .data." << variant_member(v)
        << " = { ";
    const auto payloads = enum_variant_payload_types(cx, e, v);
    const auto names = variant_fields_get(cx, e, v).value_or(std::vector<std::string>{});
    for (std::size_t i = 0; i < lit.fields.size(); ++i) {
        if (i) out << ", ";
        const std::size_t k = position_of(names, lit.fields[i].first, i);
        const std::string ks = std::to_string(k);
        out << ".f" << ks << " = ";
        const bool boxed = k < payloads.size() && is_boxed_payload(payloads[k], e);
        emit_payload(cx, out, lit.fields[i].second, boxed, e,
                     k < payloads.size() ? std::optional<front::Type>(payloads[k]) : std::nullopt);
    }
    out << " } }";
}

void emit_struct_lit(GenerationContext& cx, CSink& out, const Expr::StructLit& lit) {
    const std::string sep = lit.name.find("::") != std::string::npos ? "::" : ".";
    if (const std::size_t at = lit.name.find(sep); at != std::string::npos) {
        const std::string e = lit.name.substr(0, at), v = lit.name.substr(at + sep.size());
        if (enum_has_variant(cx, e, v)) return emit_named_variant(cx, out, lit, e, v);
    }
    std::string s = lit.name;
    if (auto dot = s.rfind('.'); dot != std::string::npos) {
        s = s.substr(dot + 1);
    } else if (auto colons = s.rfind("::"); colons != std::string::npos) {
        s = s.substr(colons + 2);
    }
    // A literal naming a struct is that struct even where some enum has a
    // variant of its name; a variant alone is found by its name.
    std::optional<std::string> e2;
    if (!struct_defs_contains(cx, s)) e2 = find_enum_of_variant(cx, s);
    if (e2) {
        out << "(" << *e2 << "){ .tag = " << variant_tag(cx, *e2, s) << ", .data." << variant_member(s)
            << " = { ";
        for (std::size_t i = 0; i < lit.fields.size(); ++i) {
            if (i) out << ", ";
            const std::string is = std::to_string(i);
            out << ".f" << is << " = ";
            auto payload = enum_variant_payload_type_at(cx, *e2, s, i);
            const bool boxed =
                payload && (payload->is<front::Type::Ref>() || payload->is<front::Type::Ptr>() ||
                            (payload->is<front::Type::Custom>() &&
                             payload->as<front::Type::Custom>().name == *e2));
            emit_payload(cx, out, lit.fields[i].second, boxed, *e2, payload);
        }
        out << " } }";
        return;
    }
    for (const auto& field : lit.fields) refuse_stored_closure(cx, field.second);
    // Each value as it is stored: a number in a Some, Ok or Err of the other
    // kind than the field's payload is converted to it.
    std::vector<std::optional<Expr>> converted(lit.fields.size());
    // Registration alone adds structs, so the fields stay where they are
    // while the values are looked at.
    if (const FieldList* fields = struct_defs_find(cx, s)) {
        for (std::size_t i = 0; i < lit.fields.size(); ++i) {
            for (const auto& [declared, type] : *fields) {
                if (declared != lit.fields[i].first) continue;
                refuse_option_as_vector(cx, std::string(c_type_name(cx, type)),
                                        lit.fields[i].second);
                converted[i] = with_payload_of(cx, lit.fields[i].second, type);
            }
        }
    }
    out << "(" << s << "){";
    for (std::size_t i = 0; i < lit.fields.size(); ++i) {
        out << (i ? ", " : "") << "." << c_ident(lit.fields[i].first) << " = ";
        emit_owned_value(cx, out, converted[i] ? *converted[i] : lit.fields[i].second);
    }
    out << "}";
}

void emit_path(GenerationContext& cx, CSink& out, const Expr::Path& path) {
    const auto& segments = path.segments;
    if (segments.empty()) return;
    if (segments.size() == 1) return void(out << segments.front());
    const std::string& e = segments[segments.size() - 2];
    const std::string& v = segments.back();
    if (names_result(e) && (v == "Ok" || v == "Err")) {
        return void(out << (v == "Ok" ? "RESULT_OK" : "RESULT_ERR"));
    }
    if (names_option(e) && (v == "None" || v == "Some")) {
        return void(out << (v == "None" ? "rt_option_none()" : "OPTION_SOME"));
    }
    const std::vector<std::string> prefix(segments.begin(), segments.end() - 1);
    if (enum_defs_contains_path(cx, e, prefix)) {
        out << "(" << e << "){ .tag = " << variant_tag(cx, e, v) << " }";
        return;
    }
    out << "TAG";
    for (const std::string& segment : segments) out << "_" << segment;
}

}  // namespace

// A tuple slot holds an untyped pointer: an integer, a truth value or a
// character is stored in it as a number, a double by its bits, a pointer as
// it is, and any other value (a string, a struct) in a heap copy, so the
// tuple never points into a block that has ended.
TupleSlot tuple_slot_of(const std::string& c_type) {
    if (c_is_pointer(c_type) || c_is_function_pointer(c_type)) return TupleSlot::Pointer;
    if (c_is_int(c_type) || c_is_bool(c_type) || c_is_char(c_type)) return TupleSlot::Number;
    if (c_is_floating(c_type)) return TupleSlot::Float;
    return TupleSlot::Boxed;
}

void emit_tuple_slot(CSink& out, const std::string& t, const std::string& text) {
    switch (tuple_slot_of(t)) {
        case TupleSlot::Pointer:
            out << "(void*)(" << text << ")";
            return;
        case TupleSlot::Number:
            out << "(void*)(intptr_t)(" << text << ")";
            return;
        case TupleSlot::Float:
            out << "({ double _sd = (" << text
                << "); void* _sp; memcpy(&_sp, &_sd, sizeof _sp); _sp; })";
            return;
        case TupleSlot::Boxed:
            out << "({ " << t << "* _sb = (" << t << "*)malloc(sizeof(" << t << ")); *_sb = ("
                << text << "); (void*)_sb; })";
            return;
    }
}

namespace {

std::string tuple_slot_text(const std::string& t, const std::string& text) {
    StringSink sink;
    emit_tuple_slot(sink, t, text);
    return sink.text();
}

// A tuple of type `from` converted element by element; its slots holding
// another value are copied along.
std::string converted_tuple_text(GenerationContext& cx, const front::Type::Tuple& from,
                                 const front::Type::Tuple& to, const std::string& text) {
    const std::string temp = "_cv" + std::to_string(temp_counter_next(cx));
    const std::string tuple = "VyrTuple" + std::to_string(to.elements.size());
    std::string result = "({ " + tuple + " " + temp + " = (" + text + "); ";
    for (std::size_t i = 0; i < to.elements.size(); ++i) {
        if (from.elements[i] == to.elements[i] || from.elements[i].is<front::Type::Unknown>())
            continue;
        const std::string slot = temp + ".f" + std::to_string(i);
        const std::string from_c(c_type_name(cx, from.elements[i]));
        const std::string to_c(c_type_name(cx, to.elements[i]));
        const std::string held = tuple_slot_value(from_c, slot);
        const std::string value = converted_value_text(cx, from.elements[i], to.elements[i], held);
        // An element the conversion leaves as it is keeps its slot (and box).
        if (value == held && from_c == to_c) continue;
        result += slot + " = " + tuple_slot_text(to_c, value) + "; ";
    }
    return result + temp + "; })";
}

// An Option or Result whose payload on the `set` side (Some, Ok) or the
// other (Err) is converted.
std::string converted_payloads_text(GenerationContext& cx, const front::Type& from,
                                    const front::Type& to, const std::string& text) {
    const bool option = sema::generic_base(to) == "Option";
    const std::string temp = "_cv" + std::to_string(temp_counter_next(cx));
    std::string result =
        "({ " + std::string(option ? "VyrOption " : "VyrResult ") + temp + " = (" + text + "); ";
    const auto& ours = from.as<front::Type::Custom>().args;
    const auto& theirs = to.as<front::Type::Custom>().args;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        if (ours[i] == theirs[i] || ours[i].is<front::Type::Unknown>()) continue;
        const std::string tag = option ? "OPTION_SOME" : i == 0 ? "RESULT_OK" : "RESULT_ERR";
        const std::string from_c(c_type_name(cx, ours[i]));
        const std::string to_c(c_type_name(cx, theirs[i]));
        const std::string value =
            converted_value_text(cx, ours[i], theirs[i], payload_load(from_c, temp));
        result +=
            "if (" + temp + ".tag == " + tag + ") " + payload_assign(to_c, temp, value) + "; ";
    }
    return result + temp + "; })";
}

}  // namespace

std::string converted_value_text(GenerationContext& cx, const front::Type& from,
                                 const front::Type& to, const std::string& text) {
    if (from == to) return text;
    // Only what `to` holds is converted: any other pair of types (such as
    // two names of one struct) keeps its text.
    const std::optional<front::Type> joined = sema::join_value_types(to, from);
    if (!joined || !(*joined == to)) return text;
    if (from.is<front::Type::Int>() && to.is<front::Type::Float>()) return "(double)(" + text + ")";
    if (from.is<front::Type::Float>() && to.is<front::Type::Int>())
        return "(int64_t)(" + text + ")";
    const auto* from_tuple = from.get_if<front::Type::Tuple>();
    const auto* to_tuple = to.get_if<front::Type::Tuple>();
    if (from_tuple && to_tuple && from_tuple->elements.size() == to_tuple->elements.size())
        return converted_tuple_text(cx, *from_tuple, *to_tuple, text);
    const auto* from_args = sema::generic_args(from);
    const auto* to_args = sema::generic_args(to);
    const std::string_view base = sema::generic_base(to);
    if (from_args && to_args && from_args->size() == to_args->size() &&
        sema::generic_base(from) == base && (base == "Option" || base == "Result"))
        return converted_payloads_text(cx, from, to, text);
    return text;
}

void emit_value_as(GenerationContext& cx, CSink& out, const Expr& value, const front::Type& to) {
    const front::Type* from = recorded_type(cx, value);
    if (!from || *from == to) return emit_expr(cx, out, value);
    out << converted_value_text(cx, *from, to, render_expr(cx, value));
}

namespace {

void emit_tuple(GenerationContext& cx, CSink& out, const Expr::Tuple& tuple) {
    const auto& elements = tuple.elements;
    if (elements.size() < 2) {
        out << "({ ";
        if (!elements.empty()) emit_expr(cx, out, elements.front());
        out << " })";
        return;
    }
    for (const Expr& element : elements) refuse_stored_closure(cx, element);
    const std::string type = "VyrTuple" + std::to_string(elements.size());
    const std::string temp = "_tuple_" + std::to_string(temp_counter_next(cx));
    out << "({ " << type << " " << temp << " = {";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string t = tuple_element_c_type(cx, elements[i]);
        const std::string is = std::to_string(i);
        out << (i ? ", " : "") << ".f" << is << " = ";
        emit_tuple_slot(out, t, owned_value_text(cx, elements[i], render_expr(cx, elements[i])));
    }
    out << " }; " << temp << "; })";
}

// The bounds of a slice into `start` and `end` (the whole length when a bound
// is left out), the object evaluated once into `source`.
void emit_slice_bounds(GenerationContext& cx, CSink& out, const Expr::Slice& slice,
                       const std::string& k, const std::string& length) {
    out << "int64_t _sla_" << k << " = ";
    if (slice.start) {
        emit_expr(cx, out, *slice.start);
    } else {
        out << "0";
    }
    out << "; int64_t _slb_" << k << " = ";
    if (slice.end) {
        emit_expr(cx, out, *slice.end);
    } else {
        out << "(int64_t)" << length;
    }
    out << "; ";
}

// A slice of a string is a new string of those bytes (bounds are clamped to
// the text); a slice of a vector is a new vector holding copies of those
// elements, and bounds outside the vector end the program with the index
// message.
void emit_slice(GenerationContext& cx, CSink& out, const Expr::Slice& slice) {
    const std::string t = infer_c_type(cx, *slice.object, "int64_t");
    const std::string k = std::to_string(temp_counter_next(cx));
    const std::string source = "_sls_" + k, a = "_sla_" + k, b = "_slb_" + k;
    // A text or a vector by the object's recorded type, else by its C type.
    const KindOfValue object = value_kind(cx, *slice.object, t);
    if (object.is(ValueKind::String)) {
        out << "({ rt_string_t " << source << " = " << (object.pointer ? "*" : "");
        emit_expr(cx, out, *slice.object);
        out << "; ";
        emit_slice_bounds(cx, out, slice, k, source + ".length");
        out << "rt_string_substr(" << source << ", " << a << ", " << b << " - " << a << "); })";
        return;
    }
    if (!object.is(ValueKind::Vector)) refuse("a slice of a value of C type " + t);
    out << "({ VyrVec " << source << " = " << (object.pointer ? "*" : "");
    emit_expr(cx, out, *slice.object);
    out << "; ";
    emit_slice_bounds(cx, out, slice, k, source + ".len");
    out << "if (" << a << " < 0 || " << a << " > (int64_t)" << source << ".len) rt_vec_index_fail("
        << a << ", " << source << ".len); if (" << b << " < " << a << " || " << b << " > (int64_t)"
        << source << ".len) rt_vec_index_fail(" << b << ", " << source << ".len); VyrVec _slr_" << k
        << " = rt_vec_new(" << source << ".elem_size); for (int64_t _sli_" << k << " = " << a
        << "; _sli_" << k << " < " << b << "; _sli_" << k << "++) rt_vec_push(&_slr_" << k
        << ", rt_vec_get(" << source << ", _sli_" << k << ")); _slr_" << k << "; })";
}

// `[value; count]`: a vector of count copies of the value, each evaluated
// once.
void emit_array_repeat(GenerationContext& cx, CSink& out, const Expr::ArrayRepeat& repeat) {
    std::string t = infer_c_type(cx, *repeat.value, "int64_t");
    if (t.empty() || c_is_void(t)) t = "int64_t";
    const std::string k = std::to_string(temp_counter_next(cx));
    out << "({ " << t << " _rpv_" << k << " = ";
    emit_expr(cx, out, *repeat.value);
    out << "; int64_t _rpn_" << k << " = ";
    emit_expr(cx, out, *repeat.count);
    out << "; VyrVec _rp_" << k << " = rt_vec_new(sizeof(" << t << ")); for (int64_t _rpi_" << k
        << " = 0; _rpi_" << k << " < _rpn_" << k << "; _rpi_" << k << "++) rt_vec_push(&_rp_" << k
        << ", &_rpv_" << k << "); _rp_" << k << "; })";
}

// A range used as a value (stored, passed, iterated later) is the vector of
// the Ints it runs through; both bounds are evaluated once, in order.
void emit_range_value(GenerationContext& cx, CSink& out, const Expr::Range& range) {
    if (!range.start || !range.end) refuse("a range without both bounds used as a value");
    const std::string k = std::to_string(temp_counter_next(cx));
    out << "({ int64_t _rga_" << k << " = ";
    emit_expr(cx, out, *range.start);
    out << "; int64_t _rgb_" << k << " = ";
    emit_expr(cx, out, *range.end);
    out << "; VyrVec _rg_" << k << " = rt_vec_new(sizeof(int64_t)); for (int64_t _rgi_" << k
        << " = _rga_" << k << "; _rgi_" << k << (range.inclusive ? " <= " : " < ") << "_rgb_" << k
        << "; _rgi_" << k << "++) { rt_vec_push(&_rg_" << k << ", &_rgi_" << k << ");"
        << (range.inclusive ? " if (_rgi_" + k + " == INT64_MAX) break;" : "") << " } _rg_" << k
        << "; })";
}

}  // namespace

std::string heap_spill_opening(const std::string& t) {
    return "({ " + t + "* _stmp_ = (" + t + "*)malloc(sizeof(" + t + ")); *_stmp_ = ";
}

void refuse(const std::string& construct) {
    throw GenerationError(construct + " cannot be written as C yet");
}

std::string tuple_element_c_type(GenerationContext& cx, const Expr& element) {
    // A function or closure is held as a function pointer.
    if (auto function = function_type_of_value(cx, element)) return *function;
    std::string t = infer_c_type(cx, element, "int64_t");
    if (t.empty() || c_is_void(t)) t = "int64_t";
    if (!c_is_string(t) && yields_string(cx, element)) t = "rt_string_t";
    return t;
}

std::optional<std::vector<std::string>> tuple_c_types(GenerationContext& cx,
                                                      const front::Type& type) {
    std::vector<std::string> types;
    auto add = [&types, &cx](const front::Type& element) {
        std::string t(c_type_name(cx, element));
        if (t.empty() || c_is_void(t)) t = "int64_t";
        types.push_back(t);
    };
    if (const auto* tuple = type.get_if<front::Type::Tuple>()) {
        for (const front::Type& element : tuple->elements) add(element);
        return types;
    }
    // A tuple named by its text, "(A, B<C, D>)": split at the top-level commas.
    const auto* custom = type.get_if<front::Type::Custom>();
    if (!custom || custom->name.size() < 2 || custom->name.front() != '(' ||
        custom->name.back() != ')') {
        return std::nullopt;
    }
    const std::string inner = custom->name.substr(1, custom->name.size() - 2);
    int depth = 0;
    std::string piece;
    auto flush = [&] {
        const std::size_t first = piece.find_first_not_of(' ');
        const std::size_t last = piece.find_last_not_of(' ');
        add(front::Type::custom(
            first == std::string::npos ? "" : piece.substr(first, last - first + 1)));
        piece.clear();
    };
    for (char c : inner) {
        if (c == '<' || c == '(' || c == '[') ++depth;
        if (c == '>' || c == ')' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            flush();
        } else {
            piece += c;
        }
    }
    flush();
    return types;
}

std::string tuple_slot_value(const std::string& t, const std::string& slot) {
    switch (tuple_slot_of(t)) {
        case TupleSlot::Pointer:
            return "(" + t + ")(" + slot + ")";
        case TupleSlot::Number:
            return "(" + t + ")(intptr_t)(" + slot + ")";
        case TupleSlot::Float:
            return "({ double _sd; void* _sp = (" + slot + "); memcpy(&_sd, &_sp, sizeof _sd); (" +
                   t + ")_sd; })";
        case TupleSlot::Boxed:
            break;
    }
    return "*(" + t + "*)(" + slot + ")";
}

std::string ident_text(GenerationContext& cx, const std::string& name) {
    return ident_text_of(cx, name);
}

void emit_joined(GenerationContext& cx, CSink& out, const std::vector<Expr>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out << ", ";
        emit_expr(cx, out, items[i]);
    }
}

std::string render_expr(GenerationContext& cx, const Expr& expr) {
    StringSink sink;
    emit_expr(cx, sink, expr);
    return sink.take_text();
}

static void write_expr(GenerationContext& cx, CSink& out, const Expr& expr) {
    switch (expr.kind()) {
        case ExprKind::Literal:
            return emit_literal(out, expr.as<Expr::Literal>().value);
        case ExprKind::Ident:
            return emit_ident(cx, out, expr.as<Expr::Ident>().name);
        case ExprKind::Binary:
            return emit_binary(cx, out, expr.as<Expr::Binary>());
        case ExprKind::Unary:
        case ExprKind::Field:
        case ExprKind::Index:
        case ExprKind::Cast:
        case ExprKind::Try:
        case ExprKind::Await:
            return emit_postfix(cx, out, expr);
        case ExprKind::Call:
            return emit_call(cx, out, expr.as<Expr::Call>());
        case ExprKind::MethodCall:
            return emit_method_call(cx, out, expr.as<Expr::MethodCall>());
        case ExprKind::If:
            return emit_if(cx, out, expr.as<Expr::If>(), expr);
        case ExprKind::IfLet:
            return emit_if_let(cx, out, expr.as<Expr::IfLet>(), expr, false);
        case ExprKind::While:
            return emit_while(cx, out, expr.as<Expr::While>());
        case ExprKind::WhileLet:
            return emit_while_let(cx, out, expr.as<Expr::WhileLet>());
        case ExprKind::For:
            return emit_for(cx, out, expr.as<Expr::For>());
        case ExprKind::Block:
            return emit_block(cx, out, expr.as<Expr::Block>());
        case ExprKind::Return:
            return emit_return_expr(cx, out, expr.as<Expr::Return>());
        case ExprKind::Assign:
            return emit_assign(cx, out, expr.as<Expr::Assign>());
        case ExprKind::IndexAssign:
            return emit_index_assign(cx, out, expr.as<Expr::IndexAssign>());
        case ExprKind::FieldAssign:
            return emit_field_assign(cx, out, expr.as<Expr::FieldAssign>());
        case ExprKind::Slice:
            return emit_slice(cx, out, expr.as<Expr::Slice>());
        case ExprKind::StructLit:
            return emit_struct_lit(cx, out, expr.as<Expr::StructLit>());
        case ExprKind::Path:
            return emit_path(cx, out, expr.as<Expr::Path>());
        case ExprKind::Lambda:
            return emit_lambda(cx, out, expr.as<Expr::Lambda>(), &expr);
        case ExprKind::Loop:
            return emit_loop(cx, out, expr.as<Expr::Loop>(), expr);
        case ExprKind::Break:
            return emit_break(cx, out, expr.as<Expr::Break>());
        case ExprKind::Continue:
            out << "continue";
            return;
        case ExprKind::Range:
            return emit_range_value(cx, out, expr.as<Expr::Range>());
        case ExprKind::Tuple:
            return emit_tuple(cx, out, expr.as<Expr::Tuple>());
        case ExprKind::ArrayRepeat:
            return emit_array_repeat(cx, out, expr.as<Expr::ArrayRepeat>());
        case ExprKind::DerefAssign:
            return emit_deref_assign(cx, out, expr.as<Expr::DerefAssign>());
        case ExprKind::Match:
            return emit_match(cx, out, expr.as<Expr::Match>(), expr, false);
    }
}

// A refusal met while writing the expression is placed at it, unless a part
// of it already placed it.
void emit_expr(GenerationContext& cx, CSink& out, const Expr& expr) {
    try {
        write_expr(cx, out, expr);
    } catch (GenerationError& error) {
        error.place(expr.pos);
        throw;
    }
}

}  // namespace vyr::codegen
