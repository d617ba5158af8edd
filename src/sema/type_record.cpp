// The checker's record of expression and binding types.
//
// Entries are kept in a vector and found through an open-addressed table of
// their places; the types themselves are kept once each and referred to by
// index, which keeps an entry at 16 bytes whatever its type.
#include "sema/type_record.h"

#include <algorithm>

namespace vyr::sema {

using front::Type;

namespace {

// The plain types, at these places of every record's type list.
constexpr std::uint32_t plain_places = 6;

std::uint32_t plain_place(const Type& type) {
    switch (type.kind()) {
        case front::TypeKind::Int:
            return 0;
        case front::TypeKind::Float:
            return 1;
        case front::TypeKind::Bool:
            return 2;
        case front::TypeKind::String:
            return 3;
        case front::TypeKind::Char:
            return 4;
        case front::TypeKind::Void:
            return 5;
        default:
            return plain_places;
    }
}

}  // namespace

TypeRecord::TypeRecord() {
    types_ = {Type::Int{}, Type::Float{}, Type::Bool{}, Type::String{}, Type::Char{}, Type::Void{}};
}

std::uint32_t TypeRecord::intern(const Type& type) {
    const std::uint32_t plain = plain_place(type);
    if (plain < plain_places) return plain;
    // A function notes the same type many times over (a struct's every
    // use), so the last type kept is tried before the index is hashed.
    if (last_interned_ >= plain_places && types_[last_interned_] == type) return last_interned_;
    const auto [found, added] =
        type_index_.try_emplace(type, static_cast<std::uint32_t>(types_.size()));
    if (added) types_.push_back(type);
    last_interned_ = found->second;
    return found->second;
}

namespace {

std::size_t hash_key(const void* node, std::uint32_t key) {
    std::size_t h = reinterpret_cast<std::uintptr_t>(node) >> 3;
    h ^= key * 0x9e3779b97f4a7c15ULL;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 29);
}

}  // namespace

// The slot that holds the entry of this key, or the empty slot where it
// would go. The table always has empty slots, so the search ends.
std::size_t TypeRecord::slot_of(const void* node, std::uint32_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash_key(node, key) & mask;
    while (const std::uint32_t held = slots_[slot]) {
        const Entry& e = entries_[held - 1];
        if (e.node == node && e.key == key) return slot;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void TypeRecord::grow() {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        slots_[slot_of(e.node, e.key)] = static_cast<std::uint32_t>(i + 1);
    }
}

void TypeRecord::add(Site site, const void* node, std::size_t position, const Type& type) {
    if (type.is<Type::Unknown>()) return;
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const std::uint32_t key = key_of(site, position);
    const std::size_t slot = slot_of(node, key);
    // Most types noted are plain ones, found without a call.
    const std::uint32_t plain = plain_place(type);
    const std::uint32_t index = plain < plain_places ? plain : intern(type);
    if (slots_[slot]) {
        entries_[slots_[slot] - 1].type = index;  // noted again: the last type holds
        return;
    }
    entries_.push_back({node, key, index});
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

const Type* TypeRecord::lookup(Site site, const void* node, std::size_t position) const {
    if (entries_.empty()) return nullptr;
    const std::uint32_t held = slots_[slot_of(node, key_of(site, position))];
    return held ? &types_[entries_[held - 1].type] : nullptr;
}

void TypeRecord::note(const front::Expr& expr, const Type& type) {
    add(Site::Expr, &expr, 0, type);
}
const Type* TypeRecord::find(const front::Expr& expr) const {
    return lookup(Site::Expr, &expr, 0);
}

void TypeRecord::note_let(const front::Stmt::Let& let, const Type& type) {
    add(Site::Let, &let, 0, type);
}
void TypeRecord::note_let_tuple(const front::Stmt::LetTuple& let, std::size_t position,
                                const Type& type) {
    add(Site::LetTuple, &let, position, type);
}
void TypeRecord::note_pattern(const front::Pattern& pattern, const Type& type) {
    add(Site::Pattern, &pattern, 0, type);
}
void TypeRecord::note_for(const front::Expr::For& loop, std::size_t position, const Type& type) {
    add(Site::For, &loop, position, type);
}
void TypeRecord::note_lambda_param(const front::Expr::Lambda& lambda, std::size_t position,
                                   const Type& type) {
    add(Site::LambdaParam, &lambda, position, type);
}

const Type* TypeRecord::find_let(const front::Stmt::Let& let) const {
    return lookup(Site::Let, &let, 0);
}
const Type* TypeRecord::find_let_tuple(const front::Stmt::LetTuple& let,
                                       std::size_t position) const {
    return lookup(Site::LetTuple, &let, position);
}
const Type* TypeRecord::find_pattern(const front::Pattern& pattern) const {
    return lookup(Site::Pattern, &pattern, 0);
}

void TypeRecord::note_matched(const front::Pattern& pattern, const Type& type) {
    add(Site::Matched, &pattern, 0, type);
}

const Type* TypeRecord::find_matched(const front::Pattern& pattern) const {
    return lookup(Site::Matched, &pattern, 0);
}
const Type* TypeRecord::find_for(const front::Expr::For& loop, std::size_t position) const {
    return lookup(Site::For, &loop, position);
}
const Type* TypeRecord::find_lambda_param(const front::Expr::Lambda& lambda,
                                          std::size_t position) const {
    return lookup(Site::LambdaParam, &lambda, position);
}

void TypeRecord::clear() {
    // Only the slots in use are emptied, so clearing a small record kept in
    // a large table costs what the record held.
    if (slots_.size() <= 4 * entries_.size()) {
        std::fill(slots_.begin(), slots_.end(), 0);
    } else {
        for (const Entry& e : entries_) {
            // The slots between an entry's first choice and its own were all
            // held when it was placed; some may be emptied by now, so the
            // search passes over empty slots to the entry itself.
            const std::size_t mask = slots_.size() - 1;
            std::size_t slot = hash_key(e.node, e.key) & mask;
            while (slots_[slot] == 0 || &entries_[slots_[slot] - 1] != &e) slot = (slot + 1) & mask;
            slots_[slot] = 0;
        }
    }
    entries_.clear();
    call_type_args_.clear();
}

void TypeRecord::note_call_type_args(const front::Expr::Call& call, std::vector<front::Type> args) {
    call_type_args_.insert_or_assign(&call, std::move(args));
}

const std::vector<front::Type>* TypeRecord::find_call_type_args(
    const front::Expr::Call& call) const {
    return find_type_args(&call);
}

void TypeRecord::note_call_type_args(const front::Expr::MethodCall& call,
                                     std::vector<front::Type> args) {
    call_type_args_.insert_or_assign(&call, std::move(args));
}

const std::vector<front::Type>* TypeRecord::find_call_type_args(
    const front::Expr::MethodCall& call) const {
    return find_type_args(&call);
}

const std::vector<front::Type>* TypeRecord::find_type_args(const void* call) const {
    auto found = call_type_args_.find(call);
    return found == call_type_args_.end() ? nullptr : &found->second;
}

}  // namespace vyr::sema
