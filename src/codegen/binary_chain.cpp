// Level-by-level analysis of binary operator chains.
#include "codegen/binary_chain.h"

#include <array>

#include "codegen/builtins.h"
#include "codegen/c_types.h"
#include "codegen/infer.h"
#include "codegen/recorded_types.h"
#include "codegen/tables.h"

namespace vyr::codegen {
namespace {

using front::BinOp;
using front::Expr;

// The type texts a chain's analysis compares with and gives, made once.
const std::string string_type = "rt_string_t";
const std::string double_type = "double";
const std::string int64_type = "int64_t";
const std::string int_type = "int";

// The C type of a binary expression from its operands' types.
const std::string& binary_type(BinOp op, const std::string& left, const std::string& right) {
    switch (op) {
        case BinOp::Add:
        case BinOp::Sub:
        case BinOp::Mul:
        case BinOp::Div:
        case BinOp::Mod:
            if (left == string_type || right == string_type) return string_type;
            if (left == double_type || right == double_type) return double_type;
            return int64_type;
        case BinOp::Shl:
        case BinOp::Shr:
        case BinOp::BitAnd:
        case BinOp::BitOr:
            return int64_type;
        default:
            return int_type;
    }
}

// The C type of an operand and whether it yields a string, with the type
// inferred once: the string test of yields_string is answered from it where
// it asks no more than the type tells.
using OperandFacts = BinaryValue;

OperandFacts operand_facts(GenerationContext& cx, const Expr& operand) {
    // A number, Bool or Char the checker recorded answers at once: no such
    // operand yields a string.
    if (const front::Type* recorded = recorded_type(cx, operand)) {
        switch (recorded->kind()) {
            case front::TypeKind::Int:
            case front::TypeKind::Float:
            case front::TypeKind::Bool:
            case front::TypeKind::Char:
                return {std::string(c_type_name(cx, *recorded)), false, recorded};
            default:
                break;
        }
    }
    switch (operand.kind()) {
        case front::ExprKind::Binary:
            return binary_chain_value(cx, operand.as<Expr::Binary>());
        case front::ExprKind::Call:
        case front::ExprKind::MethodCall:
        case front::ExprKind::Field:
            return {infer_c_type(cx, operand, int64_type), yields_string(cx, operand)};
        case front::ExprKind::Ident: {
            // A String local is inferred as the string type; a name that is
            // not a local (a constant) does not count as yielding one.
            OperandFacts facts{infer_c_type(cx, operand, int64_type)};
            facts.yields_string = facts.type == string_type &&
                                  local_c_type_is_string(cx, operand.as<Expr::Ident>().name);
            return facts;
        }
        default: {
            // No inference rule looks at its default other than to return
            // it, so the type with "int64_t" is the string type exactly when
            // the type with an empty default is.
            OperandFacts facts{infer_c_type(cx, operand, int64_type)};
            facts.yields_string = facts.type == string_type;
            return facts;
        }
    }
}

}  // namespace

BinaryValue binary_chain_value(GenerationContext& cx, const Expr::Binary& top) {
    // The levels from the innermost out; most chains are short enough for
    // the array.
    std::array<const Expr::Binary*, 16> few;
    std::vector<const Expr::Binary*> many;
    std::size_t depth = 0;
    for (const Expr::Binary* node = &top; node; node = node->left->get_if<Expr::Binary>()) {
        if (depth < few.size()) {
            few[depth] = node;
        } else {
            if (many.empty()) many.assign(few.begin(), few.end());
            many.push_back(node);
        }
        ++depth;
    }
    const Expr::Binary* const* spine = many.empty() ? few.data() : many.data();
    BinaryValue value = operand_facts(cx, *spine[depth - 1]->left);
    for (std::size_t i = depth; i-- > 0;) {
        const Expr::Binary& level = *spine[i];
        const OperandFacts right = operand_facts(cx, *level.right);
        const std::string& type = binary_type(level.op, value.type, right.type);
        value.yields_string = level.op == BinOp::Add ? value.yields_string || right.yields_string
                                                     : &type == &string_type;
        value.type = type;
        value.number = nullptr;
    }
    return value;
}

std::vector<BinaryLevel> analyse_binary_chain(GenerationContext& cx, const Expr::Binary& top) {
    std::size_t depth = 1;
    for (const Expr::Binary* below = top.left->get_if<Expr::Binary>(); below;
         below = below->left->get_if<Expr::Binary>()) {
        ++depth;
    }
    std::vector<BinaryLevel> levels(depth);
    const Expr::Binary* node = &top;
    for (std::size_t i = depth; i-- > 0; node = node->left->get_if<Expr::Binary>()) {
        levels[i].node = node;
    }
    for (std::size_t i = 0; i < depth; ++i) {
        BinaryLevel& level = levels[i];
        bool left_yields = false;
        if (i == 0) {
            OperandFacts left = operand_facts(cx, *level.node->left);
            level.left_type = std::move(left.type);
            left_yields = left.yields_string;
            level.left_number = left.number;
        } else {
            level.left_type = levels[i - 1].type;
            left_yields = levels[i - 1].yields_string;
        }
        level.left_string = level.left_type == string_type || left_yields;
        OperandFacts right;
        if (const auto* chain = level.node->right->get_if<Expr::Binary>()) {
            // The same facts binary_chain_value gives (the last level's), with
            // the levels kept for the lowering.
            level.right_version = table_version(cx);
            level.right_levels = analyse_binary_chain(cx, *chain);
            right = {level.right_levels.back().type, level.right_levels.back().yields_string};
        } else {
            right = operand_facts(cx, *level.node->right);
        }
        const bool right_yields = right.yields_string;
        level.right_number = right.number;
        level.right_type = std::move(right.type);
        level.right_string = level.right_type == string_type || right_yields;
        level.type = binary_type(level.node->op, level.left_type, level.right_type);
        // A sum yields a string when any operand does; any other operator
        // when its own type is the string type.
        level.yields_string =
            level.node->op == BinOp::Add ? left_yields || right_yields : level.type == string_type;
    }
    return levels;
}

}  // namespace vyr::codegen
