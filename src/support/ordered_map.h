// OrderedMap: a map from text to V that iterates in insertion order.
//
// The toolchain's tables are walked to produce output (C files, messages), so
// their order must not depend on hashing. Replacing a value keeps the key's
// original position.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vyr::support {

template <class V>
class OrderedMap {
  public:
    using Entry = std::pair<std::string, V>;

    bool contains(std::string_view key) const { return index_.count(std::string(key)) != 0; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    V* find(std::string_view key) {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    // Inserts or replaces; a replaced key keeps its position.
    V& insert_or_assign(std::string key, V value) {
        if (V* existing = find(key)) return *existing = std::move(value);
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }

    // Inserts only when the key is absent; returns whether it inserted.
    bool insert_if_absent(std::string key, V value) {
        if (contains(key)) return false;
        insert_or_assign(std::move(key), std::move(value));
        return true;
    }

    // The value under `key`, default-constructed and appended when absent.
    V& operator[](const std::string& key) {
        if (V* existing = find(key)) return *existing;
        return insert_or_assign(key, V{});
    }

    // Removes `key` when present; the other keys keep their order.
    bool erase(std::string_view key) {
        auto it = index_.find(std::string(key));
        if (it == index_.end()) return false;
        const std::size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [name, position] : index_) {
            if (position > at) --position;
        }
        return true;
    }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace vyr::support
