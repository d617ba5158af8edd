// SuffixIndex: the first key, in insertion order, of an OrderedMap that
// ends with a given text, found without walking the whole map.
//
// The map is taken to grow by appending (a replaced value keeps its key);
// keys appended since the last question are indexed then, and a map that
// shrank is indexed again from the start. Each question costs the logarithm
// of the map's size plus the number of keys sharing the suffix.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "support/ordered_map.h"

namespace vyr::support {

template <class V>
class SuffixIndex {
  public:
    const V* first_ending_with(const OrderedMap<V>& map, std::string_view suffix) {
        if (map.size() < indexed_) {
            by_reversed_key_.clear();
            indexed_ = 0;
        }
        for (auto it = map.begin() + static_cast<std::ptrdiff_t>(indexed_); it != map.end();
             ++it, ++indexed_) {
            by_reversed_key_.emplace(std::string(it->first.rbegin(), it->first.rend()), indexed_);
        }
        const std::string wanted(suffix.rbegin(), suffix.rend());
        std::size_t first = map.size();
        for (auto it = by_reversed_key_.lower_bound(wanted);
             it != by_reversed_key_.end() && it->first.starts_with(wanted); ++it) {
            first = std::min(first, it->second);
        }
        if (first == map.size()) return nullptr;
        return &(map.begin() + static_cast<std::ptrdiff_t>(first))->second;
    }

  private:
    std::multimap<std::string, std::size_t> by_reversed_key_;
    std::size_t indexed_ = 0;
};

}  // namespace vyr::support
