// OrderedMap: a map from text to V that iterates in insertion order.
//
// The toolchain's tables are walked to produce output (C files, messages), so
// their order must not depend on hashing. Replacing a value keeps the key's
// original position.
//
// Most maps are small (the locals of one function) and are copied whole to
// save and restore a scope, so a map of up to `linear_limit` keys is searched
// in place and carries no hash index; a larger one builds the index once and
// keeps it. Lookups take a string_view and never build a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::support {

template <class V>
class OrderedMap {
  public:
    using Entry = std::pair<std::string, V>;

    bool contains(std::string_view key) const { return locate(key) != npos; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    V* find(std::string_view key) {
        const std::size_t at = locate(key);
        return at == npos ? nullptr : &entries_[at].second;
    }
    const V* find(std::string_view key) const {
        const std::size_t at = locate(key);
        return at == npos ? nullptr : &entries_[at].second;
    }

    // Inserts or replaces; a replaced key keeps its position.
    V& insert_or_assign(std::string key, V value) {
        if (V* existing = find(key)) return *existing = std::move(value);
        return append(std::move(key), std::move(value));
    }

    // Inserts only when the key is absent; returns whether it inserted.
    bool insert_if_absent(std::string key, V value) {
        if (contains(key)) return false;
        append(std::move(key), std::move(value));
        return true;
    }

    // The value under `key`, default-constructed and appended when absent.
    V& operator[](const std::string& key) {
        if (V* existing = find(key)) return *existing;
        return append(key, V{});
    }

    // Removes `key` when present; the other keys keep their order.
    bool erase(std::string_view key) {
        const std::size_t at = locate(key);
        if (at == npos) return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        if (!slots_.empty()) rebuild_index(slots_.size());
        return true;
    }

    // Removes every key, keeping the room already taken: a table emptied
    // for each function of a file fills again without allocating.
    void clear() {
        entries_.clear();
        slots_.clear();
    }
    // Makes room for `count` keys in all, so that filling a large table moves
    // no entry and rebuilds no index on the way.
    void reserve(std::size_t count) {
        entries_.reserve(count);
        if (count > linear_limit && slots_.size() < 2 * count) rebuild_index(slots_for(count));
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

  private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t linear_limit = 16;
    static constexpr std::size_t small_reserve = 8;

    // Eight bytes, or four, at `p` as a number (in the machine's byte order:
    // a hash only needs the same bytes to give the same number).
    static std::uint64_t load8(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    static std::uint64_t load4(const char* p) {
        std::uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }

    // A hash of the key's bytes, read eight at a time and then the last
    // eight (overlapping the words before); a shorter key as two overlapping
    // fours, or as its first, middle and last byte. Each step is multiplied
    // and folded so that every byte reaches the low bits the index masks.
    // Inline, and a few instructions for the short names kept here, where a
    // library call would cost more than the name.
    static std::size_t hash(std::string_view text) {
        constexpr std::uint64_t mix = 0xff51afd7ed558ccdULL;
        const char* p = text.data();
        const std::size_t size = text.size();
        std::uint64_t h = size * 0x9e3779b97f4a7c15ULL;
        std::uint64_t last = 0;
        if (size >= 8) {
            for (std::size_t i = 0; i + 8 < size; i += 8) {
                h = (h ^ load8(p + i)) * mix;
                h ^= h >> 32;
            }
            last = load8(p + size - 8);
        } else if (size >= 4) {
            last = (load4(p) << 32) | load4(p + size - 4);
        } else if (size > 0) {
            last = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                   (std::uint64_t{static_cast<unsigned char>(p[size / 2])} << 8) |
                   static_cast<unsigned char>(p[size - 1]);
        }
        h = (h ^ last) * mix;
        h = (h ^ (h >> 32)) * 0xc4ceb9fe1a85ec53ULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    // The smallest power of two that keeps `count` keys at most half full.
    static std::size_t slots_for(std::size_t count) {
        std::size_t slots = 64;
        while (slots < 2 * count) slots *= 2;
        return slots;
    }

    // Whether `name` is `key`, byte by byte in place: the keys are short
    // names, and a call to compare them would cost more than their bytes.
    static bool same_text(const std::string& name, std::string_view key) {
        if (name.size() != key.size()) return false;
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (name[i] != key[i]) return false;
        }
        return true;
    }

    // The slot holding `key`'s position, or the empty slot where it would go.
    // The table is never more than half full, so the search ends.
    std::size_t slot_of(std::string_view key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash(key) & mask;
        while (const std::uint32_t held = slots_[slot]) {
            if (same_text(entries_[held - 1].first, key)) return slot;
            slot = (slot + 1) & mask;
        }
        return slot;
    }

    // locate() for a map with an index; kept out of line so that the search
    // in place, which nearly every lookup takes, stays a short leaf.
    [[gnu::noinline]] std::size_t locate_indexed(std::string_view key) const {
        const std::uint32_t held = slots_[slot_of(key)];
        return held ? held - 1 : npos;
    }

    void rebuild_index(std::size_t slot_count) {
        slots_.assign(slot_count, 0);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            slots_[slot_of(entries_[i].first)] = static_cast<std::uint32_t>(i + 1);
        }
    }

    std::size_t locate(std::string_view key) const {
        if (!slots_.empty()) return locate_indexed(key);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (same_text(entries_[i].first, key)) return i;
        }
        return npos;
    }

    // Appends a key known to be absent, building the index when the map
    // outgrows a search in place.
    V& append(std::string key, V value) {
        // A map filled from empty (a function's locals) grows once, not at
        // every power of two up to its few entries.
        if (entries_.capacity() == 0) entries_.reserve(small_reserve);
        entries_.emplace_back(std::move(key), std::move(value));
        if (!slots_.empty() && 2 * entries_.size() <= slots_.size()) {
            slots_[slot_of(entries_.back().first)] = static_cast<std::uint32_t>(entries_.size());
        } else if (entries_.size() > linear_limit) {
            rebuild_index(slots_for(entries_.size()));
        }
        return entries_.back().second;
    }

    std::vector<Entry> entries_;
    // The index, once the map outgrows a search in place: an open-addressed
    // table of positions in entries_ (0: empty, else position + 1), found by
    // the hash of the key they hold. It keeps no copy of the keys.
    std::vector<std::uint32_t> slots_;
};

}  // namespace vyr::support
