// The checker's record of expression and binding types.
#include "sema/type_record.h"

#include <functional>

namespace vyr::sema {

using front::Type;

std::size_t TypeRecord::KeyHash::operator()(const Key& key) const {
    const std::size_t node = std::hash<const void*>{}(key.node);
    return node ^ (key.position * 0x9e3779b97f4a7c15ULL) ^ static_cast<std::size_t>(key.site);
}

void TypeRecord::note(const front::Expr& expr, const Type& type) {
    exprs_.insert_or_assign(&expr, type);
}

const Type* TypeRecord::find(const front::Expr& expr) const {
    const auto found = exprs_.find(&expr);
    return found == exprs_.end() ? nullptr : &found->second;
}

void TypeRecord::bind(Site site, const void* node, std::size_t position, const Type& type) {
    bindings_.insert_or_assign(Key{node, position, site}, type);
}

const Type* TypeRecord::bound(Site site, const void* node, std::size_t position) const {
    const auto found = bindings_.find(Key{node, position, site});
    return found == bindings_.end() ? nullptr : &found->second;
}

void TypeRecord::note_let(const front::Stmt::Let& let, const Type& type) {
    bind(Site::Let, &let, 0, type);
}
void TypeRecord::note_let_tuple(const front::Stmt::LetTuple& let, std::size_t position,
                                const Type& type) {
    bind(Site::LetTuple, &let, position, type);
}
void TypeRecord::note_pattern(const front::Pattern& pattern, const Type& type) {
    bind(Site::Pattern, &pattern, 0, type);
}
void TypeRecord::note_for(const front::Expr::For& loop, std::size_t position, const Type& type) {
    bind(Site::For, &loop, position, type);
}
void TypeRecord::note_lambda_param(const front::Expr::Lambda& lambda, std::size_t position,
                                   const Type& type) {
    bind(Site::LambdaParam, &lambda, position, type);
}

const Type* TypeRecord::find_let(const front::Stmt::Let& let) const {
    return bound(Site::Let, &let, 0);
}
const Type* TypeRecord::find_let_tuple(const front::Stmt::LetTuple& let,
                                       std::size_t position) const {
    return bound(Site::LetTuple, &let, position);
}
const Type* TypeRecord::find_pattern(const front::Pattern& pattern) const {
    return bound(Site::Pattern, &pattern, 0);
}
const Type* TypeRecord::find_for(const front::Expr::For& loop, std::size_t position) const {
    return bound(Site::For, &loop, position);
}
const Type* TypeRecord::find_lambda_param(const front::Expr::Lambda& lambda,
                                          std::size_t position) const {
    return bound(Site::LambdaParam, &lambda, position);
}

void TypeRecord::clear() {
    exprs_.clear();
    bindings_.clear();
}

}  // namespace vyr::sema
