// The region pass is not built yet: it returns a copy of its input.
#include "sema/region_pass.h"

namespace vyr::sema {

std::vector<front::Item> analyze_regions(const std::vector<front::Item>& items) {
    return items;
}

front::Expr insert_arena_scope(front::Expr body) {
    return body;
}

}  // namespace vyr::sema
