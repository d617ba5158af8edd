// Level-by-level analysis of binary operator chains.
#include "codegen/binary_chain.h"

#include "codegen/builtins.h"
#include "codegen/infer.h"

namespace vyr::codegen {
namespace {

using front::BinOp;
using front::Expr;

// The C type of a binary expression from its operands' types.
std::string binary_type(BinOp op, const std::string& left, const std::string& right) {
    switch (op) {
        case BinOp::Add:
        case BinOp::Sub:
        case BinOp::Mul:
        case BinOp::Div:
        case BinOp::Mod:
            if (left == "rt_string_t" || right == "rt_string_t") return "rt_string_t";
            if (left == "double" || right == "double") return "double";
            return "int64_t";
        case BinOp::Shl:
        case BinOp::Shr:
        case BinOp::BitAnd:
        case BinOp::BitOr:
            return "int64_t";
        default:
            return "int";
    }
}

}  // namespace

std::vector<BinaryLevel> analyse_binary_chain(const Expr::Binary& top) {
    std::vector<const Expr::Binary*> spine{&top};
    while (const auto* below = spine.back()->left->get_if<Expr::Binary>()) spine.push_back(below);
    std::vector<BinaryLevel> levels(spine.size());
    for (std::size_t i = 0; i < spine.size(); ++i) {
        BinaryLevel& level = levels[i];
        level.node = spine[spine.size() - 1 - i];
        bool left_yields = false;
        if (i == 0) {
            level.left_type = infer_c_type(*level.node->left, "int64_t");
            left_yields = yields_string(*level.node->left);
        } else {
            level.left_type = levels[i - 1].type;
            left_yields = levels[i - 1].yields_string;
        }
        level.left_string = level.left_type == "rt_string_t" || left_yields;
        const bool right_yields = yields_string(*level.node->right);
        level.right_type = infer_c_type(*level.node->right, "int64_t");
        level.right_string = level.right_type == "rt_string_t" || right_yields;
        level.type = binary_type(level.node->op, level.left_type, level.right_type);
        // A sum yields a string when any operand does; any other operator
        // when its own type is the string type.
        level.yields_string = level.node->op == BinOp::Add ? left_yields || right_yields
                                                           : level.type == "rt_string_t";
    }
    return levels;
}

}  // namespace vyr::codegen
