// The closure analysis is not built yet: it records no closures.
#include "sema/closure_analysis.h"

namespace vyr::sema {

void collect_closures(ClosureAnalyzer&, const front::Item&) {}

bool mentions_name(const front::Expr&, const std::string&) {
    return false;
}

bool capture_escapes(const std::string&, const front::Expr&) {
    return false;
}

}  // namespace vyr::sema
