// Maps with integer keys (Int, Char and Bool) beside string keys, and the walk in insertion
// order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rt_map.h"

namespace {

rt_string_t key(const std::string& k) {
    return rt_string_from_bytes(k.data(), k.size());
}

// A key string released at the end of the full expression that uses it.
struct Text {
    rt_string_t s;
    explicit Text(const std::string& text) : s(key(text)) {}
    ~Text() { rt_string_release(&s); }
};

// The map's keys in walk order, integer keys written as "#n".
std::vector<std::string> walk(const VyrMap& m) {
    std::vector<std::string> out;
    for (int64_t p = rt_map_next(&m, 0); p >= 0; p = rt_map_next(&m, p + 1)) {
        rt_string_t k = rt_map_key_at(&m, p);
        std::string text(k.data, (size_t)k.length);
        rt_string_release(&k);
        out.push_back(text + "=" + std::to_string(rt_map_value_at(&m, p)));
    }
    return out;
}

TEST(RtMapKeys, IntegerKeysOfEveryScalarType) {
    VyrMap m = rt_map_new();
    const int64_t keys[] = {0, -1, INT64_MIN, INT64_MAX, 'a', 1 /* true */};
    for (int64_t k : keys) rt_map_insert_int(&m, k, k / 2);
    EXPECT_EQ(m.len, 6u);
    for (int64_t k : keys) {
        VyrOption o = rt_map_get_int(&m, k);
        ASSERT_EQ(o.tag, OPTION_SOME) << k;
        EXPECT_EQ(o.data.int_val, k / 2);
        EXPECT_EQ(rt_map_contains_key_int(&m, k), 1);
    }
    EXPECT_EQ(rt_map_get_int(&m, 2).tag, OPTION_NONE);
    // An integer key and a string key never meet, even with the same bytes or text.
    rt_string_t zero = key("0"), bytes = key(std::string(8, '\0'));
    EXPECT_EQ(rt_map_get(&m, zero).tag, OPTION_NONE);
    EXPECT_EQ(rt_map_get(&m, bytes).tag, OPTION_NONE);
    rt_map_insert(&m, zero, 42);
    EXPECT_EQ(m.len, 7u);
    EXPECT_EQ(rt_map_get_int(&m, 0).data.int_val, 0);
    EXPECT_EQ(rt_map_remove_int(&m, 0), 1);
    EXPECT_EQ(rt_map_remove_int(&m, 0), 0);
    EXPECT_EQ(rt_map_get(&m, zero).data.int_val, 42);
    rt_string_release(&zero);
    rt_string_release(&bytes);

    // Many keys: several growths, then every other one removed.
    for (int64_t k = 1000; k < 3000; k++) rt_map_insert_int(&m, k, -k);
    for (int64_t k = 1000; k < 3000; k += 2) EXPECT_EQ(rt_map_remove_int(&m, k), 1);
    for (int64_t k = 1000; k < 3000; k++) {
        EXPECT_EQ(rt_map_get_int(&m, k).tag, k % 2 ? OPTION_SOME : OPTION_NONE) << k;
    }
    rt_map_free(&m);
}

TEST(RtMapKeys, WalkFollowsInsertionOrder) {
    VyrMap m = rt_map_new();
    EXPECT_EQ(rt_map_next(&m, 0), -1);
    for (const char* k : {"pear", "apple", "fig"}) {
        rt_string_t s = key(k);
        rt_map_insert(&m, s, (int64_t)std::string(k).size());
        rt_string_release(&s);
    }
    rt_map_insert_int(&m, 7, 70);
    EXPECT_EQ(walk(m), (std::vector<std::string>{"pear=4", "apple=5", "fig=3", "7=70"}));

    // A replaced value keeps its key's place; a removed and re-inserted key goes last.
    rt_string_t apple = key("apple"), pear = key("pear");
    rt_map_insert(&m, apple, 50);
    rt_map_remove(&m, pear);
    rt_map_insert(&m, pear, 40);
    EXPECT_EQ(walk(m), (std::vector<std::string>{"apple=50", "fig=3", "7=70", "pear=40"}));
    EXPECT_EQ(rt_map_int_key_at(&m, rt_map_next(&m, 0)), 0) << "a string key has no number";

    // Removing while walking: every entry is still visited once.
    int visited = 0;
    for (int64_t p = rt_map_next(&m, 0); p >= 0; p = rt_map_next(&m, p + 1)) {
        visited++;
        rt_string_t k = rt_map_key_at(&m, p);
        rt_map_remove(&m, k);
        rt_string_release(&k);
        rt_map_remove_int(&m, 7);
    }
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(m.len, 0u);
    rt_string_release(&apple);
    rt_string_release(&pear);
    rt_map_free(&m);
}

TEST(RtMapKeys, OrderSurvivesGrowthAndCompaction) {
    VyrMap m = rt_map_new();
    std::vector<std::string> want;
    // Inserts and removals interleaved, so removed entries are dropped while the map is
    // rebuilt more than once.
    for (int64_t round = 0; round < 50; round++) {
        for (int64_t i = 0; i < 20; i++) rt_map_insert_int(&m, round * 100 + i, i);
        for (int64_t i = 0; i < 20; i++) {
            if (i % 5 != 0) rt_map_remove_int(&m, round * 100 + i);
        }
    }
    for (int64_t round = 0; round < 50; round++) {
        for (int64_t i = 0; i < 20; i += 5) {
            want.push_back(std::to_string(round * 100 + i) + "=" + std::to_string(i));
        }
    }
    EXPECT_EQ(walk(m), want);
    EXPECT_EQ(m.len, want.size());
    EXPECT_LE(m.cap, 1024u) << "removed entries do not keep the table growing";
    rt_map_free(&m);
}

// A clone keeps the keys, values and order of its source (removed entries left out) and
// shares nothing with it: the source growing, replacing and freeing its values leaves the
// clone whole, and each frees its own tables and boxes.
TEST(RtMapKeys, CloneSharesNoTablesOrBoxes) {
    VyrMap plain = rt_map_new();
    for (int64_t i = 0; i < 6; i++) rt_map_insert(&plain, Text("k" + std::to_string(i)).s, i);
    rt_map_remove(&plain, Text("k2").s);
    rt_map_insert_int(&plain, 7, 70);
    const std::vector<std::string> before = walk(plain);
    VyrMap copy = rt_map_clone(plain, 0, 0);
    for (int64_t i = 0; i < 100; i++) rt_map_insert_int(&plain, 1000 + i, i);
    EXPECT_EQ(walk(copy), before);
    EXPECT_EQ(copy.len, 6u);
    EXPECT_EQ(rt_map_get(&copy, Text("k2").s).tag, OPTION_NONE);
    EXPECT_EQ(rt_map_get_int(&copy, 7).data.int_val, 70);
    rt_map_free(&plain);
    EXPECT_EQ(rt_map_get(&copy, Text("k5").s).data.int_val, 5);
    rt_map_free(&copy);

    VyrMap texts = rt_map_new();
    auto boxed = [](const char* text) {
        auto* box = static_cast<rt_string_t*>(malloc(sizeof(rt_string_t)));
        *box = rt_string_from(text);
        return (int64_t)(intptr_t)box;
    };
    rt_map_insert_string_box(&texts, Text("a").s, boxed("one"));
    VyrMap texts_copy = rt_map_clone(texts, sizeof(rt_string_t), 1);
    rt_map_insert_string_box(&texts, Text("a").s, boxed("two"));  // frees the box of "one"
    rt_map_free_string_boxes(&texts);
    VyrOption kept = rt_map_get(&texts_copy, Text("a").s);
    ASSERT_EQ(kept.tag, OPTION_SOME);
    const rt_string_t* text = (const rt_string_t*)(intptr_t)kept.data.int_val;
    EXPECT_EQ(std::string(text->data, (size_t)text->length), "one");
    rt_map_free_string_boxes(&texts_copy);

    VyrMap empty = rt_map_new();
    VyrMap empty_copy = rt_map_clone(empty, 8, 0);
    EXPECT_EQ(empty_copy.cap, 0u);
    EXPECT_EQ(empty_copy.len, 0u);
}

using RtMapKeysDeathTest = ::testing::Test;

TEST_F(RtMapKeysDeathTest, PositionWithoutEntryEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VyrMap m = rt_map_new();
    rt_map_insert_int(&m, 1, 1);
    rt_map_remove_int(&m, 1);
    EXPECT_DEATH(rt_map_value_at(&m, 0), "map position 0 holds no entry");
    EXPECT_DEATH(rt_map_key_at(&m, 5), "map position 5 holds no entry");
    rt_map_free(&m);
}

}  // namespace
