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
// Unknown types are not kept: finding nothing means the checker did not know.
// A node binds at most 2^29 names (positions), far beyond what the parser's
// limits let a program write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "front/ast.h"

namespace vyr::sema {

class TypeRecord {
  public:
    TypeRecord();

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
    const front::Type* find_let_tuple(const front::Stmt::LetTuple& let, std::size_t position) const;
    const front::Type* find_pattern(const front::Pattern& pattern) const;
    // The type of the value a variant or struct pattern is matched against
    // (Maybe<Int> for `Maybe::Just(x)`), which names the type it tests for.
    void note_matched(const front::Pattern& pattern, const front::Type& type);
    const front::Type* find_matched(const front::Pattern& pattern) const;
    const front::Type* find_for(const front::Expr::For& loop, std::size_t position) const;
    const front::Type* find_lambda_param(const front::Expr::Lambda& lambda,
                                         std::size_t position) const;

    // The type arguments a call of a generic function is made with: the
    // written ones (f::<Int>(x)) or those the checker inferred from the
    // arguments (f(5)); null for a call of no generic function.
    void note_call_type_args(const front::Expr::Call& call, std::vector<front::Type> args);
    const std::vector<front::Type>* find_call_type_args(const front::Expr::Call& call) const;
    // Likewise for a method's own type parameters (b.map::<Float>(f),
    // c.get(2.5)), those of its type's impl left out.
    void note_call_type_args(const front::Expr::MethodCall& call, std::vector<front::Type> args);
    const std::vector<front::Type>* find_call_type_args(const front::Expr::MethodCall& call) const;

    // Forgets every entry (the types kept for them may stay for reuse).
    void clear();
    std::size_t size() const { return entries_.size(); }

  private:
    // What an entry is of: an expression, or a name bound by a node of one
    // kind (two nodes of different kinds can share an address when one
    // starts the other) at a position among the names it binds.
    enum class Site : std::uint8_t { Expr, Let, LetTuple, Pattern, For, LambdaParam, Matched };
    // 16 bytes: the node, then its site and position packed into one word
    // (the site in the low bits), then the type's place in types_.
    struct Entry {
        const void* node;
        std::uint32_t key;
        std::uint32_t type;
    };
    static_assert(sizeof(Entry) == 16);
    static constexpr unsigned site_bits = 3;
    static std::uint32_t key_of(Site site, std::size_t position) {
        return static_cast<std::uint32_t>(position << site_bits) | static_cast<std::uint32_t>(site);
    }
    void add(Site site, const void* node, std::size_t position, const front::Type& type);
    const front::Type* lookup(Site site, const void* node, std::size_t position) const;
    std::uint32_t intern(const front::Type& type);
    const std::vector<front::Type>* find_type_args(const void* call) const;

    // The entries, in the order first noted, found through an open-addressed
    // table of their places (0: empty, else place + 1).
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;
    std::size_t slot_of(const void* node, std::uint32_t key) const;
    void grow();
    // Each distinct type once; the plain types sit at fixed places.
    std::vector<front::Type> types_;
    std::unordered_map<front::Type, std::uint32_t> type_index_;
    // The place of the type interned last (0 until a type beyond the plain
    // ones is kept).
    std::uint32_t last_interned_ = 0;
    // Only looked up by node, never walked, so its order reaches nothing.
    std::unordered_map<const void*, std::vector<front::Type>> call_type_args_;
};

}  // namespace vyr::sema
