// The checker's record: the type it gave every expression and every binding
// of the code it checked, for the phases after it (the C generator reads its
// types from here instead of working them out again).
//
//   sema::TypeRecord record;
//   checker.record_into(&record);     // before check_item / check_program
//   if (const front::Type* t = record.find(expr)) ...
//
// Entries are keyed by the address of the node, so a record describes the
// tree it was made from for as long as those nodes stay where they are; a
// tree that is copied or rebuilt is checked again for a record of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "front/ast.h"

namespace vyr::sema {

class TypeRecord {
  public:
    // The type of an expression (the last one noted for it).
    void note(const front::Expr& expr, const front::Type& type);
    const front::Type* find(const front::Expr& expr) const;

    // The types of the names a node binds, by their position among them.
    void note_let(const front::Stmt::Let& let, const front::Type& type);
    void note_let_tuple(const front::Stmt::LetTuple& let, std::size_t position,
                        const front::Type& type);
    void note_pattern(const front::Pattern& pattern, const front::Type& type);
    void note_for(const front::Expr::For& loop, std::size_t position, const front::Type& type);
    void note_lambda_param(const front::Expr::Lambda& lambda, std::size_t position,
                           const front::Type& type);
    const front::Type* find_let(const front::Stmt::Let& let) const;
    const front::Type* find_let_tuple(const front::Stmt::LetTuple& let,
                                      std::size_t position) const;
    const front::Type* find_pattern(const front::Pattern& pattern) const;
    const front::Type* find_for(const front::Expr::For& loop, std::size_t position) const;
    const front::Type* find_lambda_param(const front::Expr::Lambda& lambda,
                                         std::size_t position) const;

    void clear();
    std::size_t size() const { return exprs_.size() + bindings_.size(); }

  private:
    // A binding: the node that binds it, the kind of that node (two nodes of
    // different kinds can share an address when one starts the other) and
    // the name's position.
    enum class Site : std::uint8_t { Let, LetTuple, Pattern, For, LambdaParam };
    struct Key {
        const void* node;
        std::size_t position;
        Site site;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    void bind(Site site, const void* node, std::size_t position, const front::Type& type);
    const front::Type* bound(Site site, const void* node, std::size_t position) const;

    std::unordered_map<const front::Expr*, front::Type> exprs_;
    std::unordered_map<Key, front::Type, KeyHash> bindings_;
};

}  // namespace vyr::sema
