// The match lint is not built yet: these entries find nothing.
#include "sema/match_lint.h"

namespace vyr::sema {

void check_match_arms(support::DiagnosticBag&, const front::Item&) {}

void check_match_arms_expr(support::DiagnosticBag&, const front::Expr&) {}

std::string fmt_pattern(const front::Pattern&) {
    return std::string();
}

}  // namespace vyr::sema
