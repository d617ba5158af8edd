// Vectors (growth, copies, bounds failures, the generator's named methods) and maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rt_map.h"
#include "rt_vec.h"

namespace {

TEST(RtVec, GrowthRunsEightSixteenThirtyTwo) {
    VyrVec v = rt_vec_new(sizeof(int64_t));
    EXPECT_EQ(v.len, 0u);
    EXPECT_EQ(v.cap, 0u);
    EXPECT_EQ(v.data, nullptr);
    // After pushing n elements the capacity is the first of 8, 16, 32, 64 that holds them.
    struct Case {
        uint64_t pushed, cap;
    } cases[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}};
    int64_t next = 0;
    for (const Case& c : cases) {
        while (v.len < c.pushed) rt_vec_push(&v, &next), next++;
        EXPECT_EQ(v.cap, c.cap) << c.pushed;
    }
    for (int64_t i = 0; i < next; i++) EXPECT_EQ(*(int64_t*)rt_vec_get(v, i), i);
    free(v.data);
}

TEST(RtVec, CopyKeepsItsOwnLength) {
    VyrVec v = rt_vec_new(sizeof(int64_t));
    int64_t x = 5;
    rt_vec_push(&v, &x);
    VyrVec copy = v;
    rt_vec_push(&v, &x);
    EXPECT_EQ(copy.len, 1u);
    EXPECT_EQ(v.len, 2u);
    free(v.data);
}

TEST(RtVec, PushOfStringCopiesTheStructure) {
    VyrVec v = rt_vec_new(sizeof(rt_string_t));
    rt_string_t s = rt_string_from("shared");
    rt_vec_push(&v, &s);
    rt_string_t* stored = (rt_string_t*)rt_vec_get(&v, 0);
    EXPECT_EQ(stored->data, s.data);
    EXPECT_EQ(stored->ref_count, 1);
    rt_string_release(&s);
    free(v.data);
}

TEST(RtVec, GetAtGivesElementBits) {
    VyrVec ints = rt_vec_new(sizeof(int64_t));
    int64_t values[] = {10, -3, INT64_MAX};
    for (int64_t& x : values) rt_vec_push(&ints, &x);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(rt_vec_get_at(ints, i), values[i]);

    VyrVec doubles = rt_vec_new(sizeof(double));
    double d = 2.5;
    rt_vec_push(&doubles, &d);
    int64_t bits = rt_vec_get_at(doubles, 0);
    double back;
    std::memcpy(&back, &bits, sizeof back);
    EXPECT_EQ(back, 2.5);
    free(ints.data);
    free(doubles.data);
}

using RtVecDeathTest = ::testing::Test;

TEST_F(RtVecDeathTest, OutOfRangeAbortsNamingIndexAndLength) {
    VyrVec v = rt_vec_new(sizeof(int64_t));
    for (int64_t i = 0; i < 3; i++) rt_vec_push(&v, &i);
    EXPECT_DEATH(rt_vec_get(v, 3), "vector index 3 out of range for length 3");
    EXPECT_DEATH(rt_vec_get(&v, -1), "vector index -1 out of range for length 3");
    EXPECT_DEATH(rt_vec_get_at(v, 7), "vector index 7 out of range for length 3");
    VyrVec empty = rt_vec_new(sizeof(int64_t));
    EXPECT_DEATH(rt_vec_get(empty, 0), "vector index 0 out of range for length 0");
    free(v.data);
}

TEST_F(RtVecDeathTest, GrowthOverflowAborts) {
    VyrVec v = rt_vec_new(SIZE_MAX / 4);
    int64_t x = 0;
    v.cap = 8;  // pretend 8 slots exist, so the next growth asks for 16 of them
    v.len = 8;
    EXPECT_DEATH(rt_vec_push(&v, &x), "too large");
}

TEST_F(RtVecDeathTest, SizedTakesTheFirstElementSizeAndRefusesAnother) {
    // A vector made before its element type was known takes the size of the first push.
    VyrVec v = rt_vec_new(sizeof(int64_t));
    rt_string_t s = rt_string_from("abc");
    rt_vec_push(rt_vec_sized(&v, sizeof s), &s);
    rt_vec_push(rt_vec_sized(&v, sizeof s), &s);
    EXPECT_EQ(v.elem_size, sizeof(rt_string_t));
    EXPECT_EQ(v.len, 2u);
    EXPECT_EQ(static_cast<rt_string_t*>(rt_vec_get(v, 1))->length, 3);
    // Once it holds (or held) elements, a push of another size stops the program.
    int64_t i = 1;
    EXPECT_DEATH(rt_vec_sized(&v, sizeof i), "element of 8 bytes pushed onto a vector of 24-byte");
    v.len = 0;  // cleared: the block is still laid out for the old size
    EXPECT_DEATH(rt_vec_sized(&v, sizeof i), "element of 8 bytes");
    free(v.data);
    rt_string_release(&s);
}

TEST(RtVec, PopCloneClearFilter) {
    VyrVec v = rt_vec_new(sizeof(int64_t));
    for (int64_t i = 1; i <= 6; i++) rt_vec_push(&v, &i);

    VyrVec copy = rt_vec_clone(v);
    EXPECT_NE(copy.data, v.data);
    EXPECT_EQ(copy.len, 6u);

    VyrVec even = rt_vec_filter_with(v, [](int64_t x) { return (int)(x % 2 == 0); });
    ASSERT_EQ(even.len, 3u);
    EXPECT_EQ(rt_vec_get_at(even, 2), 6);
    VyrVec all = rt_vec_filter_with(v, nullptr);
    EXPECT_EQ(all.len, 6u);

    VyrOption last = rt_vec_pop(&v);
    EXPECT_EQ(last.tag, OPTION_SOME);
    EXPECT_EQ(last.data.int_val, 6);
    EXPECT_EQ(v.len, 5u);
    rt_vec_clear(&v);
    EXPECT_EQ(v.len, 0u);
    EXPECT_EQ(rt_vec_pop(&v).tag, OPTION_NONE);
    EXPECT_EQ(copy.len, 6u);  // the clone has its own block
    EXPECT_EQ(rt_vec_get_at(copy, 5), 6);
    for (VyrVec* x : {&v, &copy, &even, &all}) free(x->data);
}

TEST(RtVec, ReverseInPlaceForAnyElementSize) {
    for (size_t elem_size : {(size_t)1, (size_t)8, (size_t)100}) {
        VyrVec v = rt_vec_new(elem_size);
        std::string elem(elem_size, '\0');
        for (int i = 0; i < 5; i++) {
            elem.assign(elem_size, (char)('a' + i));
            rt_vec_push(&v, elem.data());
        }
        VyrVec r = rt_vec_reverse(v);
        EXPECT_EQ(r.data, v.data);  // the caller's vector sees the new order
        for (int i = 0; i < 5; i++) {
            const char* p = (const char*)rt_vec_get(v, i);
            EXPECT_EQ(p[0], 'e' - i) << elem_size;
            EXPECT_EQ(p[elem_size - 1], 'e' - i) << elem_size;
        }
        free(v.data);
    }
}

TEST(RtVec, PopOfWideElementGivesHeapCopy) {
    struct Wide {
        int64_t a, b, c;
    } w = {1, 2, 3};
    VyrVec v = rt_vec_new(sizeof(Wide));
    rt_vec_push(&v, &w);
    VyrOption o = rt_vec_pop(&v);
    ASSERT_EQ(o.tag, OPTION_SOME);
    Wide* got = (Wide*)o.data.ptr_val;
    EXPECT_EQ(got->c, 3);
    free(got);
    free(v.data);
}

rt_string_t key(const std::string& k) {
    return rt_string_from_bytes(k.data(), k.size());
}

TEST(RtMap, InsertGetReplaceRemove) {
    VyrMap m = rt_map_new();
    EXPECT_EQ(m.len, 0u);
    rt_string_t missing = key("missing");
    EXPECT_EQ(rt_map_get(&m, missing).tag, OPTION_NONE);
    rt_string_release(&missing);
    // Enough keys to force several resizes, including keys that differ only after a NUL byte.
    for (int i = 0; i < 1000; i++) {
        rt_string_t k = key("k" + std::to_string(i) + std::string("\0z", 2));
        rt_map_insert(&m, k, i * 10);
        rt_string_release(&k);
    }
    rt_string_t plain = key("k7");
    rt_map_insert(&m, plain, -1);
    EXPECT_EQ(m.len, 1001u);
    for (int i = 0; i < 1000; i++) {
        rt_string_t k = key("k" + std::to_string(i) + std::string("\0z", 2));
        VyrOption o = rt_map_get(&m, k);
        ASSERT_EQ(o.tag, OPTION_SOME) << i;
        EXPECT_EQ(o.data.int_val, i * 10);
        rt_string_release(&k);
    }
    EXPECT_EQ(rt_map_get(&m, plain).data.int_val, -1);
    rt_map_insert(&m, plain, 99);  // replaces, keeps the count
    EXPECT_EQ(m.len, 1001u);
    EXPECT_EQ(rt_map_get(&m, plain).data.int_val, 99);

    // Remove every other key; the rest stay reachable across the shifted slots.
    for (int i = 0; i < 1000; i += 2) {
        rt_string_t k = key("k" + std::to_string(i) + std::string("\0z", 2));
        EXPECT_TRUE(rt_map_remove(&m, k));
        EXPECT_FALSE(rt_map_remove(&m, k));
        rt_string_release(&k);
    }
    EXPECT_EQ(m.len, 501u);
    for (int i = 0; i < 1000; i++) {
        rt_string_t k = key("k" + std::to_string(i) + std::string("\0z", 2));
        EXPECT_EQ(rt_map_contains_key(&m, k), i % 2 == 1) << i;
        rt_string_release(&k);
    }
    rt_string_release(&plain);
    rt_map_free(&m);
    EXPECT_EQ(m.len, 0u);
}

// A key whose text is NULL (a released string) is the empty key, never a crash.
TEST(RtMap, ContainsAgreesWithContainsKey) {
    VyrMap m = rt_map_new();
    rt_string_t key = rt_string_from("k");
    rt_string_t other = rt_string_from("other");
    EXPECT_EQ(rt_map_contains(&m, key), 0);
    rt_map_insert(&m, key, 7);
    EXPECT_EQ(rt_map_contains(&m, key), 1);
    EXPECT_EQ(rt_map_contains(&m, other), rt_map_contains_key(&m, other));
    rt_map_free(&m);
    rt_string_release(&key);
    rt_string_release(&other);
}

TEST(RtMap, NullTextKeyIsTheEmptyKey) {
    VyrMap m = rt_map_new();
    rt_string_t empty = key("");
    rt_string_t released = {nullptr, 0, 0};
    rt_map_insert(&m, empty, 5);
    rt_map_insert(&m, released, 7);  // replaces the empty key's value
    EXPECT_EQ(m.len, 1u);
    VyrOption o = rt_map_get(&m, empty);
    ASSERT_EQ(o.tag, OPTION_SOME);
    EXPECT_EQ(o.data.int_val, 7);
    EXPECT_TRUE(rt_map_contains_key(&m, released));
    EXPECT_TRUE(rt_map_remove(&m, released));
    EXPECT_EQ(m.len, 0u);
    rt_string_release(&empty);
    rt_map_free(&m);
}

// A map of value boxes frees those it still holds; a removed entry's box is
// left to whoever took it (here the test), so nothing is freed twice.
TEST(RtMap, FreeBoxesFreesTheLiveValues) {
    VyrMap m = rt_map_new();
    int64_t* removed = nullptr;
    for (int i = 0; i < 40; i++) {
        auto* box = static_cast<int64_t*>(malloc(sizeof(int64_t)));
        *box = i;
        if (i == 7) removed = box;
        rt_map_insert_int(&m, i, (int64_t)(intptr_t)box);
    }
    EXPECT_TRUE(rt_map_remove_int(&m, 7));
    free(removed);
    rt_map_free_boxes(&m);
    EXPECT_EQ(m.len, 0u);
    EXPECT_EQ(rt_map_next(&m, 0), -1);
    rt_map_free_boxes(&m);  // an empty map holds nothing to free
}

// The box forms free the value an insert replaces and the one a remove
// takes out (the leak checker's end-to-end run sees the frees); the map
// still gives the value stored last, and a box stored again under its own
// key is kept.
TEST(RtMap, BoxFormsFreeTheReplacedAndRemovedValues) {
    VyrMap m = rt_map_new();
    rt_string_t key = rt_string_from("k");
    for (int i = 0; i < 3; i++) {
        auto* box = static_cast<int64_t*>(malloc(sizeof(int64_t)));
        *box = i;
        rt_map_insert_box(&m, key, (int64_t)(intptr_t)box);
        rt_map_insert_box(&m, key, (int64_t)(intptr_t)box);
        auto* numbered = static_cast<int64_t*>(malloc(sizeof(int64_t)));
        *numbered = 10 + i;
        rt_map_insert_box_int(&m, 5, (int64_t)(intptr_t)numbered);
    }
    EXPECT_EQ(m.len, 2u);
    VyrOption o = rt_map_get(&m, key);
    ASSERT_EQ(o.tag, OPTION_SOME);
    EXPECT_EQ(*(int64_t*)(intptr_t)o.data.int_val, 2);
    o = rt_map_get_int(&m, 5);
    ASSERT_EQ(o.tag, OPTION_SOME);
    EXPECT_EQ(*(int64_t*)(intptr_t)o.data.int_val, 12);
    EXPECT_TRUE(rt_map_remove_box(&m, key));
    EXPECT_FALSE(rt_map_remove_box(&m, key));
    EXPECT_TRUE(rt_map_remove_box_int(&m, 5));
    EXPECT_FALSE(rt_map_remove_box_int(&m, 5));
    EXPECT_EQ(m.len, 0u);
    rt_map_free_boxes(&m);
    rt_string_release(&key);
}

// The String-box forms release the String in a box they free, as a map
// owning its Strings needs; the value stored last still reads whole.
TEST(RtMap, StringBoxFormsReleaseTheTextOfAFreedBox) {
    VyrMap m = rt_map_new();
    rt_string_t key = rt_string_from("k");
    auto boxed = [](const char* text) {
        auto* box = static_cast<rt_string_t*>(malloc(sizeof(rt_string_t)));
        *box = rt_string_from(text);
        return (int64_t)(intptr_t)box;
    };
    rt_map_insert_string_box(&m, key, boxed("first"));
    rt_map_insert_string_box(&m, key, boxed("second"));
    rt_map_insert_string_box_int(&m, 3, boxed("three"));
    rt_map_insert_string_box_int(&m, 4, boxed("four"));
    VyrOption o = rt_map_get(&m, key);
    ASSERT_EQ(o.tag, OPTION_SOME);
    EXPECT_STREQ(((rt_string_t*)(intptr_t)o.data.int_val)->data, "second");
    EXPECT_TRUE(rt_map_remove_string_box_int(&m, 3));
    EXPECT_FALSE(rt_map_remove_string_box_int(&m, 3));
    o = rt_map_get_int(&m, 4);
    ASSERT_EQ(o.tag, OPTION_SOME);
    EXPECT_STREQ(((rt_string_t*)(intptr_t)o.data.int_val)->data, "four");
    EXPECT_TRUE(rt_map_remove_string_box(&m, key));
    EXPECT_EQ(m.len, 1u);
    rt_map_free_string_boxes(&m);
    EXPECT_EQ(m.len, 0u);
    rt_string_release(&key);
}

}  // namespace
