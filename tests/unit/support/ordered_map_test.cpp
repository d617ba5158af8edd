// OrderedMap against a plain list of pairs searched in order: the same
// answers and the same order while the map grows past the size where it
// starts to keep a hash index, shrinks, is copied and is refilled.
#include "support/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using vyr::support::OrderedMap;

namespace {

using Model = std::vector<std::pair<std::string, int>>;

Model::iterator model_find(Model& model, const std::string& key) {
    for (auto it = model.begin(); it != model.end(); ++it) {
        if (it->first == key) return it;
    }
    return model.end();
}

void expect_same(const OrderedMap<int>& map, const Model& model, const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(map.size(), model.size());
    std::size_t i = 0;
    for (const auto& [key, value] : map) {
        EXPECT_EQ(key, model[i].first);
        EXPECT_EQ(value, model[i].second);
        ++i;
    }
    for (const auto& [key, value] : model) {
        ASSERT_TRUE(map.contains(key)) << key;
        ASSERT_NE(map.find(key), nullptr) << key;
        EXPECT_EQ(*map.find(key), value) << key;
    }
    for (const char* absent : {"", "k", "missing", "k100"}) {
        EXPECT_FALSE(map.contains(absent)) << absent;
        EXPECT_EQ(map.find(absent), nullptr) << absent;
    }
}

std::string key_of(int i) {
    return "k" + std::to_string(i);
}

}  // namespace

TEST(OrderedMap, AgreesWithAnOrderedListAcrossGrowthEraseAndCopy) {
    OrderedMap<int> map;
    Model model;
    // Grow well past the in-place search, replacing every third key on the way.
    for (int i = 0; i < 40; ++i) {
        map.insert_or_assign(key_of(i), i);
        model.emplace_back(key_of(i), i);
        if (i % 3 == 0) {
            map.insert_or_assign(key_of(i / 2), 1000 + i);
            model_find(model, key_of(i / 2))->second = 1000 + i;
        }
        expect_same(map, model, "grow " + std::to_string(i));
    }
    // Erase from the front, the middle and the back; erasing again is refused.
    for (int i : {0, 20, 39, 5, 6, 7, 33}) {
        EXPECT_TRUE(map.erase(key_of(i)));
        EXPECT_FALSE(map.erase(key_of(i)));
        model.erase(model_find(model, key_of(i)));
        expect_same(map, model, "erase " + std::to_string(i));
    }
    // A copy answers alone; changing it leaves the original as it was.
    OrderedMap<int> copy = map;
    Model copy_model = model;
    copy.insert_or_assign("extra", -1);
    copy_model.emplace_back("extra", -1);
    EXPECT_TRUE(copy.erase(key_of(1)));
    copy_model.erase(model_find(copy_model, key_of(1)));
    expect_same(copy, copy_model, "copy changed");
    expect_same(map, model, "original after copy changed");
    // Shrink below the in-place size, then grow again.
    for (int i = 0; i < 40; ++i) {
        if (auto it = model_find(model, key_of(i)); it != model.end() && i % 4 != 0) {
            EXPECT_TRUE(map.erase(key_of(i)));
            model.erase(it);
        }
    }
    expect_same(map, model, "shrunk");
    for (int i = 50; i < 80; ++i) {
        EXPECT_TRUE(map.insert_if_absent(key_of(i), i));
        EXPECT_FALSE(map.insert_if_absent(key_of(i), -i));
        model.emplace_back(key_of(i), i);
    }
    expect_same(map, model, "regrown");
}

TEST(OrderedMap, SubscriptAppendsADefaultOnlyWhenAbsent) {
    for (int size : {0, 3, 30}) {
        SCOPED_TRACE(size);
        OrderedMap<int> map;
        for (int i = 0; i < size; ++i) map.insert_or_assign(key_of(i), i + 1);
        map["fresh"] += 5;
        map["fresh"] += 5;
        if (size) map[key_of(0)] += 10;
        EXPECT_EQ(map.size(), static_cast<std::size_t>(size + 1));
        EXPECT_EQ(*map.find("fresh"), 10);
        if (size) {
            EXPECT_EQ(*map.find(key_of(0)), 11);
        }
        EXPECT_EQ((map.end() - 1)->first, "fresh");
    }
}

// The index hashes a key's bytes in pieces chosen by its length (single
// bytes, overlapping fours, eights and an overlapping last eight). Keys of
// every length up to past three pieces, each beside keys one byte away from
// it at every position, are found as themselves and never as each other.
TEST(OrderedMap, IndexFindsKeysOfEveryLengthApartFromTheirNeighbours) {
    OrderedMap<int> map;
    std::vector<std::string> keys;
    for (std::size_t length = 0; length <= 26; ++length) {
        std::string key;
        for (std::size_t i = 0; i < length; ++i) key += static_cast<char>('a' + i % 26);
        keys.push_back(key);
        for (std::size_t at = 0; at < length; ++at) {
            if (at % 3 != 0 && at + 1 != length) continue;  // a few positions each
            std::string near = key;
            near[at] = 'Z';
            keys.push_back(near);
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        map.insert_or_assign(keys[i], static_cast<int>(i));
    }
    ASSERT_EQ(map.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_NE(map.find(keys[i]), nullptr) << keys[i];
        EXPECT_EQ(*map.find(keys[i]), static_cast<int>(i)) << keys[i];
        // The same length with one more byte changed is absent.
        if (!keys[i].empty()) {
            std::string absent = keys[i];
            absent.back() = '#';
            EXPECT_FALSE(map.contains(absent)) << absent;
        }
        EXPECT_FALSE(map.contains(keys[i] + "#")) << keys[i];
    }
}
