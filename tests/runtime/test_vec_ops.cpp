// The element-typed vector methods (sort, contains, to_string, join), insert and remove,
// map and filter with a context, and byte vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "rt_string.h"
#include "rt_vec.h"

namespace {

// Runs the typed operations on vectors that know only their element size, and compares the results
// with std::vector and std::string values. vec_of and strings_of build the inputs, items_of and
// texts_of read results back, and take turns a returned string into a std::string and releases it.
// A vector of plain values is released with free(v.data), while one that owns strings goes through
// free_strings. Calls that must end the program run inside EXPECT_DEATH, in a child process, so
// the vectors of the test itself stay as they were.
template <typename T>
VyrVec vec_of(const std::vector<T>& items) {
    VyrVec v = rt_vec_new(sizeof(T));
    for (const T& x : items) rt_vec_push(&v, &x);
    return v;
}

// T must have the vector's element size, since the cast is unchecked. For rt_string_t the copies
// share their text with the vector and hold no reference of their own, so they must not be
// released and are valid only while the vector's strings live.
template <typename T>
std::vector<T> items_of(const VyrVec& v) {
    std::vector<T> out;
    for (uint64_t i = 0; i < v.len; i++) out.push_back(*(T*)rt_vec_get(&v, (int64_t)i));
    return out;
}

// The push copies the structure without raising its count, so the vector takes over the one
// reference and x is not released here. Passing the size keeps bytes after a NUL.
VyrVec strings_of(const std::vector<std::string>& items) {
    VyrVec v = rt_vec_new(sizeof(rt_string_t));
    for (const std::string& s : items) {
        rt_string_t x = rt_string_from_bytes(s.data(), s.size());
        rt_vec_push(&v, &x);
    }
    return v;
}

// Builds each text from its length, so a NUL inside it survives the comparison.
std::vector<std::string> texts_of(const VyrVec& v) {
    std::vector<std::string> out;
    for (const rt_string_t& s : items_of<rt_string_t>(v))
        out.emplace_back(s.data, (size_t)s.length);
    return out;
}

// The strings are released in place first, because their structures lie in the block that is freed
// last. The vector must not be used afterwards.
void free_strings(VyrVec* v) {
    for (uint64_t i = 0; i < v->len; i++)
        rt_string_release((rt_string_t*)rt_vec_get(v, (int64_t)i));
    free(v->data);
}

// Releases through a local copy of the structure, so the caller's string still points at the
// released text. Call it once per string and don't read the argument again.
std::string take(rt_string_t s) {
    std::string text(s.data, (size_t)s.length);
    rt_string_release(&s);
    return text;
}

// The sort has to take the width from the vector: 8 bytes for int64_t, 1 for char and 4 for the
// int32_t that stands for a bool. The INT64_MIN and INT64_MAX case would break a comparison by
// subtraction, which overflows.
TEST(RtVecOps, SortIntegersOfEveryWidth) {
    struct Case {
        std::vector<int64_t> in, out;
    } cases[] = {
        {{}, {}},
        {{5}, {5}},
        {{3, -1, 2, -1, 0}, {-1, -1, 0, 2, 3}},
        {{INT64_MAX, INT64_MIN, 0}, {INT64_MIN, 0, INT64_MAX}},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1}, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        VyrVec v = vec_of(c.in);
        rt_vec_sort_int(&v);
        EXPECT_EQ(items_of<int64_t>(v), c.out);
        free(v.data);
    }
    VyrVec chars = vec_of(std::vector<char>{'d', 'a', 'c', 'b'});
    rt_vec_sort_int(&chars);
    EXPECT_EQ(items_of<char>(chars), (std::vector<char>{'a', 'b', 'c', 'd'}));
    free(chars.data);
    VyrVec bools = vec_of(std::vector<int32_t>{1, 0, 1, 0});
    rt_vec_sort_int(&bools);
    EXPECT_EQ(items_of<int32_t>(bools), (std::vector<int32_t>{0, 0, 1, 1}));
    free(bools.data);
}

TEST(RtVecOps, SortIsStableOnLargeInputs) {
    // Strings that compare equal by their bytes are told apart by where their text lives.
    std::vector<std::string> words;
    // 7919 leaves 15 when divided by 26, so the letters run a, p, e and so on through all 26
    // before repeating. Each letter occurs 38 or 39 times, which gives many equal strings,
    // scattered over the input.
    for (int i = 0; i < 1000; i++) words.push_back(std::string(1, (char)('a' + (i * 7919) % 26)));
    VyrVec v = strings_of(words);
    // The text addresses in input order have to be noted before the sort moves the structures.
    std::vector<const char*> before;
    for (const rt_string_t& s : items_of<rt_string_t>(v)) before.push_back(s.data);
    rt_vec_sort_string(&v);
    std::vector<rt_string_t> after = items_of<rt_string_t>(v);
    for (size_t i = 1; i < after.size(); i++) {
        int c = std::string(after[i - 1].data).compare(after[i].data);
        ASSERT_LE(c, 0) << i;
        if (c == 0) {
            // Equal strings keep their first order: earlier text pointers come first.
            size_t a = 0, b = 0;
            // Looks up where both neighbours stood before the sort. If neither address is found, a
            // and b stay 0 and the assertion below fails.
            for (size_t k = 0; k < before.size(); k++) {
                if (before[k] == after[i - 1].data) a = k;
                if (before[k] == after[i].data) b = k;
            }
            ASSERT_LT(a, b) << i;
        }
    }
    free_strings(&v);
}

TEST(RtVecOps, SortFloatsAndStrings) {
    const double nan = std::nan("");
    VyrVec f = vec_of(std::vector<double>{2.5, nan, -1.0, 0.0, -0.0, 1e300});
    rt_vec_sort_float(&f);
    std::vector<double> got = items_of<double>(f);
    // NaN is unequal even to itself, so only the first five values can be compared as a vector and
    // the sixth needs isnan.
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 5),
              (std::vector<double>{-1.0, 0.0, -0.0, 2.5, 1e300}));
    EXPECT_TRUE(std::isnan(got[5])) << "NaN sorts last";
    // 0.0 == -0.0 holds, so the comparison above can't tell them apart. The sign bit shows that
    // -0.0 still follows 0.0, as in the input.
    EXPECT_TRUE(std::signbit(got[2])) << "equal zeros keep their order";
    free(f.data);

    VyrVec s = strings_of({"pear", "Apple", "apple", "", "app", std::string("a\0b", 3), "a"});
    rt_vec_sort_string(&s);
    // Order is by unsigned byte value and then length: 'A' is 65 and comes before 'a' at 97, "a"
    // comes before the longer text it begins, and "a\0b" comes before "app" because 0 is less than
    // 'p'.
    EXPECT_EQ(texts_of(s), (std::vector<std::string>{"", "Apple", "a", std::string("a\0b", 3),
                                                     "app", "apple", "pear"}));
    free_strings(&s);
}

TEST(RtVecOps, Contains) {
    VyrVec ints = vec_of(std::vector<int64_t>{4, -7, 9});
    VyrVec empty = rt_vec_new(sizeof(int64_t));
    VyrVec floats = vec_of(std::vector<double>{0.5, -2.0});
    VyrVec chars = vec_of(std::vector<char>{'x', 'y'});
    VyrVec strings = strings_of({"alpha", "", "gamma"});
    // none has no text at all and must match the empty string in the vector. gam is only the
    // beginning of "gamma" and must not match it.
    rt_string_t gamma = rt_string_from("gamma"), none = {nullptr, 0, 1},
                gam = rt_string_from("gam");
    struct Case {
        int got, want;
    } cases[] = {
        {rt_vec_contains_int(ints, -7), 1},        {rt_vec_contains_int(ints, 7), 0},
        {rt_vec_contains_int(empty, 0), 0},        {rt_vec_contains_float(floats, -2.0), 1},
        {rt_vec_contains_float(floats, 2.0), 0},   {rt_vec_contains_int(chars, 'y'), 1},
        {rt_vec_contains_int(chars, 'z'), 0},      {rt_vec_contains_string(strings, gamma), 1},
        {rt_vec_contains_string(strings, gam), 0}, {rt_vec_contains_string(strings, none), 1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
    }
    rt_string_release(&gamma);
    rt_string_release(&gam);
    free(ints.data);
    free(floats.data);
    free(chars.data);
    free_strings(&strings);
}

// Strings and chars are quoted inside the brackets, floats get six decimals, and join adds no
// quotes. Each call returns a string of its own, which take releases.
TEST(RtVecOps, ToStringAndJoin) {
    VyrVec ints = vec_of(std::vector<int64_t>{1, 2, -3});
    VyrVec empty = rt_vec_new(sizeof(int64_t));
    VyrVec floats = vec_of(std::vector<double>{1.5, -0.25});
    VyrVec bools = vec_of(std::vector<int32_t>{1, 0});
    VyrVec chars = vec_of(std::vector<char>{'a', 'b'});
    VyrVec strings = strings_of({"x", "", "y z"});
    struct Case {
        rt_string_t got;
        const char* want;
    } cases[] = {
        {rt_vec_to_string_int(ints), "[1, 2, -3]"},
        {rt_vec_to_string_int(empty), "[]"},
        {rt_vec_to_string_float(floats), "[1.500000, -0.250000]"},
        {rt_vec_to_string_bool(bools), "[true, false]"},
        {rt_vec_to_string_char(chars), "['a', 'b']"},
        {rt_vec_to_string_string(strings), "[\"x\", \"\", \"y z\"]"},
    };
    for (const Case& c : cases) EXPECT_EQ(take(c.got), c.want);

    rt_string_t comma = rt_string_from(", "), nothing = {nullptr, 0, 1};
    // The empty middle string still gets its separators, hence two commas in a row. join leaves
    // the separator to the caller, so comma serves again below and is released once at the end.
    EXPECT_EQ(take(rt_vec_join(strings, comma)), "x, , y z");
    EXPECT_EQ(take(rt_vec_join(strings, nothing)), "xy z");
    VyrVec no_strings = rt_vec_new(sizeof(rt_string_t));
    EXPECT_EQ(take(rt_vec_join(no_strings, comma)), "");
    rt_string_release(&comma);
    free(ints.data);
    free(floats.data);
    free(bools.data);
    free(chars.data);
    free_strings(&strings);
}

// The steps build on each other, so their order matters. An index equal to the length is allowed
// and appends, as the second step does with 30 at index 1 of a one-element vector.
TEST(RtVecOps, InsertAndRemove) {
    VyrVec v = rt_vec_new(sizeof(int64_t));
    struct Step {
        int64_t index, value;
        std::vector<int64_t> after;
    } inserts[] = {
        {0, 10, {10}},
        {1, 30, {10, 30}},
        {1, 20, {10, 20, 30}},
        {0, 0, {0, 10, 20, 30}},
    };
    for (const Step& s : inserts) {
        rt_vec_insert(&v, s.index, &s.value);
        EXPECT_EQ(items_of<int64_t>(v), s.after);
    }
    // Past eight elements the block grows under the insert.
    for (int64_t i = 0; i < 10; i++) rt_vec_insert(&v, 2, &i);
    // Each insert at index 2 pushes the earlier ones right, so the vector is now 0, 10, then 9
    // down to 0, then 20, 30: 4 + 10 = 14 elements.
    EXPECT_EQ(v.len, 14u);
    EXPECT_EQ(items_of<int64_t>(v)[2], 9);
    EXPECT_EQ(items_of<int64_t>(v)[13], 30);

    // Each index refers to what the removal before it left: after 30 and 0 are gone the vector
    // starts 10, 9, 8, so index 1 gives 9.
    struct Removal {
        int64_t index, removed;
    } removals[] = {{13, 30}, {0, 0}, {1, 9}};
    for (const Removal& r : removals) {
        int64_t out = -1;
        rt_vec_remove(&v, r.index, &out);
        EXPECT_EQ(out, r.removed);
    }
    // A null out pointer discards the element, here the 10 at the front.
    rt_vec_remove(&v, 0, nullptr);
    EXPECT_EQ(items_of<int64_t>(v), (std::vector<int64_t>{8, 7, 6, 5, 4, 3, 2, 1, 0, 20}));
    free(v.data);
}

using RtVecOpsDeathTest = ::testing::Test;

TEST_F(RtVecOpsDeathTest, BadIndexOrElementSizeEndsTheProgram) {
    // In this style the child starts the test program anew and runs up to the death statement,
    // rather than going on from a plain fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VyrVec v = vec_of(std::vector<int64_t>{1, 2});
    VyrVec empty = rt_vec_new(sizeof(int64_t));
    int64_t x = 5;
    // Insert accepts indexes 0 to 2 here, because 2 appends. Remove needs an existing element, so
    // it already refuses 2.
    EXPECT_DEATH(rt_vec_insert(&v, 3, &x), "index 3 out of range for length 2");
    EXPECT_DEATH(rt_vec_insert(&v, -1, &x), "index -1 out of range");
    EXPECT_DEATH(rt_vec_remove(&v, 2, nullptr), "index 2 out of range for length 2");
    EXPECT_DEATH(rt_vec_remove(&empty, 0, nullptr), "index 0 out of range for length 0");
    // Reading 8-byte integers as string structures would run past the elements, so the size is
    // checked before any work, even for a vector that holds only two values.
    EXPECT_DEATH(rt_vec_sort_string(&v), "sort of strings on a vector of 8-byte elements");
    EXPECT_DEATH(rt_vec_join(v, rt_string_t{}), "join on a vector of 8-byte elements");
    free(v.data);
}

struct Scale {
    int64_t factor;
};

// Reads an int64_t and writes a double, so the result's element size has to be passed to
// rt_vec_map_with separately.
void scale(void* ctx, const void* in, void* out) {
    *(double*)out = (double)(*(const int64_t*)in * ((Scale*)ctx)->factor);
}

// The comparison is strict: with a limit of 2, the element 2 is dropped and 5 and 8 are kept.
int above(void* ctx, const void* elem) {
    return *(const int64_t*)elem > *(int64_t*)ctx;
}

TEST(RtVecOps, MapAndFilterWithAContext) {
    VyrVec v = vec_of(std::vector<int64_t>{1, 5, 2, 8});
    Scale s{3};
    VyrVec mapped = rt_vec_map_with(v, sizeof(double), scale, &s);
    EXPECT_EQ(items_of<double>(mapped), (std::vector<double>{3, 15, 6, 24}));
    int64_t limit = 2;
    VyrVec kept = rt_vec_filter_ctx(v, above, &limit);
    EXPECT_EQ(items_of<int64_t>(kept), (std::vector<int64_t>{5, 8}));
    VyrVec empty = rt_vec_new(sizeof(int64_t));
    EXPECT_EQ(rt_vec_map_with(empty, sizeof(double), scale, &s).len, 0u);
    EXPECT_EQ(rt_vec_filter_ctx(empty, above, &limit).len, 0u);
    free(v.data);
    free(mapped.data);
    free(kept.data);
}

// A byte vector holds one int64_t per byte, and bytes are read as unsigned, so 0xff becomes 255
// and not -1. rt_vec_bytes packs them back into a block that the caller frees.
TEST(RtVecOps, ByteVectors) {
    VyrVec v = rt_vec_from_bytes("\x00\x7f\xff", 3);
    EXPECT_EQ(items_of<int64_t>(v), (std::vector<int64_t>{0, 127, 255}));
    char why[RT_VEC_WHY];
    unsigned char* raw = rt_vec_bytes(v, why);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string((char*)raw, 3), std::string("\x00\x7f\xff", 3));
    free(raw);
    // After three good bytes the -1 sits at index 3. One value out of range makes the whole
    // conversion return null, with the reason written to why.
    int64_t bad = -1;
    rt_vec_push(&v, &bad);
    EXPECT_EQ(rt_vec_bytes(v, why), nullptr);
    EXPECT_STREQ(why, "value -1 at index 3 is not a byte (0 to 255)");
    // The value 1 would fit in a byte, but the element size alone is enough for a refusal.
    VyrVec wide = rt_vec_new(4);
    int32_t w = 1;
    rt_vec_push(&wide, &w);
    EXPECT_EQ(rt_vec_bytes(wide, why), nullptr);
    EXPECT_STREQ(why, "elements of 4 bytes are no bytes");
    VyrVec none = rt_vec_from_bytes(nullptr, 0);
    EXPECT_EQ(none.len, 0u);
    free(v.data);
    free(wide.data);
}

}  // namespace
