// Strings: construction, concatenation with embedded NUL bytes, the count rules and the
// string module's functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rt_option.h"
#include "rt_string.h"

namespace {

// Builds the copy from pointer and length, so bytes after an embedded NUL take part in every
// comparison made with it. It neither takes over nor releases s, and s must have text.
std::string text_of(const rt_string_t& s) {
    return std::string(s.data, (size_t)s.length);
}

TEST(RtString, FromCopiesUpToFirstNul) {
    struct Case {
        const char* text;
        // The length expected of the copy, not of the literal: "ab\0cd" has five characters before
        // its closing NUL, but the copy ends at the embedded one and has length 2. A null pointer
        // gives length 0.
        int64_t length;
    } cases[] = {{"hello", 5}, {"", 0}, {"ab\0cd", 2}, {nullptr, 0}};
    for (const Case& c : cases) {
        rt_string_t s = rt_string_from(c.text);
        // Stops the test here on failure, since the terminator check below reads through data.
        // Null input must also yield a real, terminated block.
        ASSERT_NE(s.data, nullptr);
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.ref_count, 1);
        EXPECT_EQ(s.data[s.length], '\0');
        // memcmp must not be given a null pointer, even for zero bytes.
        if (c.text != nullptr) {
            EXPECT_EQ(std::memcmp(s.data, c.text, (size_t)c.length), 0);
        }
        rt_string_release(&s);
        EXPECT_EQ(s.data, nullptr);
    }
}

TEST(RtString, ConcatKeepsEmbeddedNulAndLeavesOperands) {
    // The byte count is passed because the text has a NUL in its middle; rt_string_from would keep
    // only "a".
    rt_string_t a = rt_string_from_bytes("a\0b", 3);
    rt_string_t b = rt_string_from_bytes("\0c", 2);
    rt_string_t ab = rt_string_concat(a, b);
    EXPECT_EQ(ab.length, 5);
    // The expected text needs its count of 5 too. Built from the literal alone, std::string would
    // stop at the first NUL and hold just "a".
    EXPECT_EQ(text_of(ab), std::string("a\0b\0c", 5));
    EXPECT_EQ(ab.data[5], '\0');
    EXPECT_EQ(ab.ref_count, 1);
    // The operands keep their text and count.
    EXPECT_EQ(text_of(a), std::string("a\0b", 3));
    EXPECT_EQ(a.ref_count, 1);
    EXPECT_EQ(b.ref_count, 1);
    rt_string_release(&a);
    rt_string_release(&b);
    rt_string_release(&ab);
}

TEST(RtString, ConcatTreatsNullTextAsEmpty) {
    // Null data with length 7: concatenation has to look at the pointer first, or it would try to
    // read seven bytes from null. It owns no block, so it is never released.
    rt_string_t none = {nullptr, 7, 1};  // length is ignored without text
    rt_string_t cd = rt_string_from("cd");
    struct Case {
        // These are plain struct copies that share cd's block without raising its count, so only
        // cd itself is released, once, after the loop.
        rt_string_t a, b;
        const char* want;
    } cases[] = {{none, none, ""}, {none, cd, "cd"}, {cd, none, "cd"}, {cd, cd, "cdcd"}};
    for (const Case& c : cases) {
        rt_string_t r = rt_string_concat(c.a, c.b);
        EXPECT_EQ(text_of(r), c.want);
        EXPECT_EQ(r.ref_count, 1);
        rt_string_release(&r);
    }
    rt_string_release(&cd);
}

// Appending takes the left string over: a long run of appends builds the
// whole text (in a block that grows by doubling), the right side may read
// the left's own text, and a left string with another holder is left alone.
TEST(RtString, AppendTakesTheLeftStringOver) {
    rt_string_t built = rt_string_from("");
    std::string want;
    for (int i = 0; i < 5000; i++) {
        rt_string_t piece = rt_string_from(i % 2 ? "ab" : "c");
        // The old value of built is given up by the call, so the result must be stored back and
        // the old struct neither used nor released. The piece is only read and stays ours to
        // release. The 5000 rounds alternate "c" and "ab", 7500 bytes in the end.
        built = rt_string_append(built, piece);
        want += i % 2 ? "ab" : "c";
        rt_string_release(&piece);
    }
    EXPECT_EQ(text_of(built), want);
    EXPECT_EQ(built.ref_count, 1);
    EXPECT_EQ(built.data[built.length], '\0');

    rt_string_t twice = rt_string_from("xyz");
    twice = rt_string_append(twice, twice);  // the right side reads the block that grows
    EXPECT_EQ(text_of(twice), "xyzxyz");
    // A view of the second "xyz" inside twice's own block, at offset 3. It owns nothing and is not
    // released, and after the append its pointer may be stale because the block may have moved.
    rt_string_t tail = {twice.data + 3, 3, 1};
    twice = rt_string_append(twice, tail);
    EXPECT_EQ(text_of(twice), "xyzxyzxyz");

    rt_string_t shared = rt_string_from("kept");
    // The count is a field of the struct and goes along when shared is passed by value, so append
    // sees 2 holders and has to build its result in a new block.
    rt_string_retain(&shared);
    rt_string_t bang = rt_string_from("!");
    rt_string_t result = rt_string_append(shared, bang);
    EXPECT_EQ(text_of(result), "kept!");
    EXPECT_EQ(text_of(shared), "kept") << "a string someone else holds is not written to";
    EXPECT_NE(result.data, shared.data);

    // A left string without text has no block to take over; the result is a fresh string holding
    // just the right side.
    rt_string_t none = {NULL, 0, 0};
    rt_string_t from_none = rt_string_append(none, bang);
    EXPECT_EQ(text_of(from_none), "!");

    for (rt_string_t* s : {&built, &twice, &result, &bang, &from_none}) rt_string_release(s);
    rt_string_release(&shared);  // its two holders let go
    rt_string_release(&shared);
}

// The count lives in the struct itself: 1, 2, 1, then the last release clears all three fields.
// That clearing is what makes a further release of the same struct harmless; a struct copied
// earlier would still hold the old pointer.
TEST(RtString, RetainReleaseCountRule) {
    rt_string_t s = rt_string_from("x");
    rt_string_retain(&s);
    EXPECT_EQ(s.ref_count, 2);
    rt_string_release(&s);
    EXPECT_EQ(s.ref_count, 1);
    EXPECT_NE(s.data, nullptr);
    rt_string_release(&s);
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.ref_count, 0);
    rt_string_release(&s);  // a third release does nothing
    EXPECT_EQ(s.ref_count, 0);
    rt_string_retain(nullptr);
    rt_string_release(nullptr);
}

// Text with a count of 0 is treated as held for the last time: release still clears it instead of
// counting down to -1 or skipping it.
TEST(RtString, ReleaseOfHandBuiltZeroCountFrees) {
    rt_string_t s = rt_string_from("y");
    s.ref_count = 0;
    rt_string_release(&s);
    EXPECT_EQ(s.data, nullptr);
}

TEST(RtString, EqComparesBytesByLength) {
    rt_string_t ab = rt_string_from("ab");
    rt_string_t ab2 = rt_string_from("ab");
    rt_string_t abc = rt_string_from("abc");
    // These two differ only after the NUL, so a comparison that stopped there, as strcmp does,
    // would call them equal.
    rt_string_t nul1 = rt_string_from_bytes("a\0x", 3);
    rt_string_t nul2 = rt_string_from_bytes("a\0y", 3);
    // No text and an allocated empty text count as equal, since both have length 0.
    rt_string_t none = {nullptr, 0, 0};
    rt_string_t empty = rt_string_from("");
    EXPECT_TRUE(rt_string_eq(ab, ab2));
    EXPECT_FALSE(rt_string_eq(ab, abc));
    EXPECT_FALSE(rt_string_eq(nul1, nul2));
    EXPECT_TRUE(rt_string_eq(none, empty));
    for (rt_string_t* s : {&ab, &ab2, &abc, &nul1, &nul2, &empty}) rt_string_release(s);
}

TEST(RtString, Substr) {
    rt_string_t s = rt_string_from("hello");
    struct Case {
        // A count past the end is cut to what is left, so {3, 100} gives "lo". A negative start is
        // moved to 0 without shortening the count: {-2, 2} gives "he", not "". A start at or past
        // the end, or a count of zero or less, gives an empty string.
        int64_t start, count;
        const char* want;
    } cases[] = {{0, 5, "hello"}, {1, 3, "ell"}, {3, 100, "lo"}, {5, 1, ""},
                 {9, 1, ""},      {-2, 2, "he"}, {2, -1, ""},    {2, 0, ""}};
    for (const Case& c : cases) {
        rt_string_t r = rt_string_substr(s, c.start, c.count);
        EXPECT_EQ(text_of(r), c.want) << c.start << "," << c.count;
        rt_string_release(&r);
    }
    rt_string_release(&s);
}

TEST(RtString, ContainsAndLen) {
    rt_string_t s = rt_string_from_bytes("ab\0cd", 5);
    EXPECT_EQ(rt_string_len(s), 5);
    struct Case {
        const char* needle;
        // Passed separately because some needles contain a NUL. "\0c" is found at offset 2 of the
        // text, while the last needle is six bytes against the text's five and cannot fit.
        size_t len;
        int want;
    } cases[] = {{"", 0, 1},   {"ab", 2, 1},  {"\0c", 2, 1},
                 {"cd", 2, 1}, {"cde", 3, 0}, {"ab\0cd!", 6, 0}};
    for (const Case& c : cases) {
        rt_string_t n = rt_string_from_bytes(c.needle, c.len);
        EXPECT_EQ(rt_string_contains(s, n), c.want) << c.needle;
        rt_string_release(&n);
    }
    rt_string_release(&s);
}

TEST(RtString, ParseInt) {
    struct Case {
        const char* text;
        // Bad input gives 0, which a caller cannot tell from a parsed "0". Out of range counts as
        // bad rather than being clamped: 9223372036854775808 is one above INT64_MAX and gives 0,
        // yet the same digits with a minus are exactly INT64_MIN.
        int64_t want;
    } cases[] = {{"42", 42},
                 {"  -17 ", -17},
                 {"+8", 8},
                 {"9223372036854775807", INT64_MAX},
                 {"-9223372036854775808", INT64_MIN},
                 {"9223372036854775808", 0},
                 {"12x", 0},
                 {"", 0},
                 {"-", 0}};
    for (const Case& c : cases) {
        rt_string_t s = rt_string_from(c.text);
        EXPECT_EQ(rt_string_parse_int(s), c.want) << c.text;
        rt_string_release(&s);
    }
}

// The caller owns the result and has to release it.
rt_string_t str(const char* text) {
    return rt_string_from(text);
}

TEST(RtString, OneArgumentMethods) {
    struct Case {
        const char* name;
        rt_string_t (*method)(rt_string_t);
        const char* in;
        // \xc3\xa9 is one two-byte UTF-8 character. Upper-casing leaves it alone, and reversing
        // must keep its bytes in order, as swapping them would give invalid UTF-8. The literals
        // are split before "b" and "a" because a hex escape would otherwise take those letters in
        // as further digits.
        const char* out;
    } cases[] = {
        {"trim", rt_string_trim, " \t a b \r\n", "a b"},
        {"trim", rt_string_trim, "   ", ""},
        {"trim", rt_string_trim, "", ""},
        {"to_upper", rt_string_to_upper, "abc-XYZ \xc3\xa9", "ABC-XYZ \xc3\xa9"},
        {"to_lower", rt_string_to_lower, "ABC-xyz", "abc-xyz"},
        {"reverse", rt_string_reverse, "abc", "cba"},
        {"reverse", rt_string_reverse,
         "a\xc3\xa9"
         "b",
         "b\xc3\xa9"
         "a"},
        {"reverse", rt_string_reverse, "", ""},
    };
    for (const Case& c : cases) {
        rt_string_t in = str(c.in);
        rt_string_t out = c.method(in);
        EXPECT_EQ(text_of(out), c.out) << c.name << "(\"" << c.in << "\")";
        // Holds for empty results as well: each result has its own count, so it is released apart
        // from the input.
        EXPECT_EQ(out.ref_count, 1);
        EXPECT_EQ(out.data[out.length], '\0');
        EXPECT_EQ(text_of(in), c.in) << "the receiver is unchanged";
        rt_string_release(&out);
        rt_string_release(&in);
    }
}

TEST(RtString, PrefixSuffixAndReplace) {
    rt_string_t s = str("banana");
    struct Case {
        const char* part;
        int starts;
        int ends;
    } cases[] = {{"ban", 1, 0}, {"ana", 0, 1}, {"", 1, 1}, {"banana!", 0, 0}, {"banana", 1, 1}};
    for (const Case& c : cases) {
        rt_string_t part = str(c.part);
        EXPECT_EQ(rt_string_starts_with(s, part), c.starts) << c.part;
        EXPECT_EQ(rt_string_ends_with(s, part), c.ends) << c.part;
        rt_string_release(&part);
    }
    struct Replace {
        const char* in;
        const char* from;
        const char* to;
        // Matches are taken left to right without overlap and replaced text is not searched again:
        // "aaaa" with "aa" to "a" becomes "aa", where a rescan would end at "a". An empty search
        // text changes nothing.
        const char* out;
    } replaces[] = {
        {"banana", "an", "AN", "bANANa"}, {"aaa", "a", "bb", "bbbbbb"}, {"aaaa", "aa", "a", "aa"},
        {"abc", "", "x", "abc"},          {"abc", "z", "x", "abc"},     {"abc", "abc", "", ""},
    };
    for (const Replace& r : replaces) {
        rt_string_t in = str(r.in), from = str(r.from), to = str(r.to);
        rt_string_t out = rt_string_replace(in, from, to);
        EXPECT_EQ(text_of(out), r.out) << r.in << " " << r.from << " " << r.to;
        rt_string_release(&out);
        rt_string_release(&in);
        rt_string_release(&from);
        rt_string_release(&to);
    }
    rt_string_release(&s);
}

TEST(RtString, SplitKeepsEmptyPieces) {
    struct Case {
        const char* in;
        const char* sep;
        // Each separator found adds one piece, so "," gives two empty ones and an empty input
        // gives one. An empty separator never matches, leaving the whole text as a single piece.
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}}, {",", ",", {"", ""}}, {"", ",", {""}},
        {"a--b--", "--", {"a", "b", ""}},     {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        rt_string_t in = str(c.in), sep = str(c.sep);
        VyrVec parts = rt_string_split(in, sep);
        // The cast below reads elements as rt_string_t, so a wrong size must end the test first.
        ASSERT_EQ(parts.elem_size, sizeof(rt_string_t));
        std::vector<std::string> got;
        for (uint64_t i = 0; i < parts.len; i++) {
            rt_string_t* piece = static_cast<rt_string_t*>(rt_vec_get(parts, (int64_t)i));
            got.push_back(text_of(*piece));
            // Each piece is a string of its own, released after its text is copied out; freeing
            // the vector's block below would not free the pieces.
            rt_string_release(piece);
        }
        EXPECT_EQ(got, c.pieces) << c.in;
        free(parts.data);
        rt_string_release(&in);
        rt_string_release(&sep);
    }
}

TEST(RtString, ParseFloat) {
    struct Case {
        const char* text;
        // Compared exactly, which works because 2.5, -0.125 and 1000 have exact binary forms.
        // Trailing characters reject the whole text, so "2.5x" gives 0 and not 2.5.
        double value;
    } cases[] = {{"2.5", 2.5},  {"  -0.125 ", -0.125}, {"1e3", 1000.0}, {"", 0.0},
                 {"2.5x", 0.0}, {"abc", 0.0},          {"  ", 0.0}};
    for (const Case& c : cases) {
        rt_string_t s = str(c.text);
        EXPECT_EQ(rt_string_parse_float(s), c.value) << c.text;
        rt_string_release(&s);
    }
}

TEST(RtOption, Constructors) {
    VyrOption none = rt_option_none();
    EXPECT_EQ(none.tag, OPTION_NONE);
    EXPECT_EQ(none.data.ptr_val, nullptr);
    // A present 0 has the same payload bits as a null pointer, so only the tag tells it from none.
    VyrOption zero = rt_option_some_int(0);
    EXPECT_EQ(zero.tag, OPTION_SOME);
    EXPECT_EQ(zero.data.int_val, 0);
    int x = 0;
    EXPECT_EQ(rt_option_some_ptr(&x).data.ptr_val, &x);
    EXPECT_EQ(sizeof(VyrOption), 16u);
    EXPECT_EQ(sizeof(VyrResult), 16u);
    // Pins the numeric tags: success is 1 in both types, so swapping the enumerators' order would
    // fail here.
    EXPECT_EQ(OPTION_SOME, 1);
    EXPECT_EQ(RESULT_OK, 1);
    EXPECT_EQ(RESULT_ERR, 0);
}

}  // namespace
