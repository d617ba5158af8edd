// Characters of strings: chars (and back), char_at, lines, as_bytes, from_char, Int.to_char and the
// character tests. A Char is one byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "rt_string.h"

namespace {

// Passes the size explicitly, so NUL bytes inside the text survive; the caller must release the
// result.
rt_string_t str(const std::string& s) {
    return rt_string_from_bytes(s.data(), s.size());
}

TEST(RtChars, CharsAndCharAtGiveBytes) {
    // The length 4 keeps the literal from ending at its NUL: the bytes are 'a', 0, 0xC3, 0xA9. The
    // last two form one UTF-8 character yet must come out as two Chars.
    for (const std::string& text :
         {std::string(""), std::string("abc"), std::string("a\0\xc3\xa9", 4)}) {
        rt_string_t s = str(text);
        VyrVec v = rt_string_chars(s);
        EXPECT_EQ(v.elem_size, 1u);
        EXPECT_EQ(std::string((char*)v.data, (size_t)v.len), text);
        for (size_t i = 0; i < text.size(); i++)
            EXPECT_EQ(rt_string_char_at(s, (int64_t)i), text[i]);
        // Collecting the characters gives the string back, NUL bytes included.
        rt_string_t back = rt_string_from_chars(v);
        EXPECT_EQ(std::string(back.data, (size_t)back.length), text);
        rt_string_release(&back);
        // The vector still owns its buffer after being collected into a string, so both are freed
        // separately.
        free(v.data);
        rt_string_release(&s);
    }
}

using RtCharsDeathTest = ::testing::Test;

TEST_F(RtCharsDeathTest, CharAtOutOfRangeAndBadCodesEndTheProgram) {
    // The threadsafe style starts the test program afresh for each death check instead of
    // continuing in a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    rt_string_t s = str("abc");
    // With null data and length 0 even index 0 is out of range, so the check has to precede the
    // read.
    rt_string_t empty = {nullptr, 0, 1};
    EXPECT_DEATH(rt_string_char_at(s, 3), "char_at index 3 out of range for a string of length 3");
    EXPECT_DEATH(rt_string_char_at(s, -1), "char_at index -1 out of range");
    EXPECT_DEATH(rt_string_char_at(empty, 0), "index 0 out of range for a string of length 0");
    EXPECT_DEATH(rt_int_to_char(256), "to_char of 256");
    EXPECT_DEATH(rt_int_to_char(-1), "to_char of -1");
    rt_string_release(&s);
}

TEST(RtChars, Lines) {
    // A newline ends a line rather than separating two, so "one\ntwo\n" has no empty third line,
    // while "\n" alone is one empty line. A '\r' is dropped only directly before '\n'.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"\n\nx", {"", "", "x"}},
        {"a\rb\n", {"a\rb"}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        rt_string_t s = str(c.text);
        VyrVec v = rt_string_lines(s);
        std::vector<std::string> got;
        for (uint64_t i = 0; i < v.len; i++) {
            // Points into the vector's buffer: copy the text, release the line, and free the
            // buffer only after the loop.
            rt_string_t* line = (rt_string_t*)rt_vec_get(&v, (int64_t)i);
            got.emplace_back(line->data, (size_t)line->length);
            rt_string_release(line);
        }
        EXPECT_EQ(got, c.lines) << c.text;
        free(v.data);
        rt_string_release(&s);
    }
}

TEST(RtChars, BytesAndSingleCharacters) {
    rt_string_t s = str(std::string("A\xff\0", 3));
    VyrVec b = rt_string_as_bytes(s);
    ASSERT_EQ(b.len, 3u);
    EXPECT_EQ(b.elem_size, sizeof(int64_t));
    EXPECT_EQ(((int64_t*)b.data)[0], 65);
    // Where char is signed, 0xFF would widen to -1 without a conversion through unsigned.
    EXPECT_EQ(((int64_t*)b.data)[1], 255) << "bytes are never negative";
    EXPECT_EQ(((int64_t*)b.data)[2], 0);
    free(b.data);
    rt_string_release(&s);

    for (char c : {'x', '\0', '\n'}) {
        rt_string_t one = rt_string_from_char(c);
        EXPECT_EQ(one.length, 1);
        EXPECT_EQ(one.data[0], c);
        // The terminator lies outside the length, so a NUL character still gives length 1.
        EXPECT_EQ(one.data[1], '\0');
        rt_string_release(&one);
    }
    EXPECT_EQ(rt_int_to_char(65), 'A');
    EXPECT_EQ(rt_int_to_char(0), '\0');
    EXPECT_EQ((unsigned char)rt_int_to_char(255), 255);
}

TEST(RtChars, CharacterTests) {
    // Columns: digit, alphabetic, alphanumeric, whitespace, ascii.
    struct Case {
        char c;
        int digit, alpha, alnum, space, ascii;
    } cases[] = {
        {'0', 1, 0, 1, 0, 1},    {'9', 1, 0, 1, 0, 1},    {'a', 0, 1, 1, 0, 1},
        {'Z', 0, 1, 1, 0, 1},    {'_', 0, 0, 0, 0, 1},    {' ', 0, 0, 0, 1, 1},
        {'\t', 0, 0, 0, 1, 1},   {'\n', 0, 0, 0, 1, 1},   {'\r', 0, 0, 0, 1, 1},
        {'\0', 0, 0, 0, 0, 1},   {'\x7f', 0, 0, 0, 0, 1}, {'\xc3', 0, 0, 0, 0, 0},
        {'\xa0', 0, 0, 0, 0, 0},
    };
    // Results are compared with exactly 0 or 1, so another nonzero value fails. The casts print
    // the code, such as -61 for '\xc3' where char is signed.
    for (const Case& c : cases) {
        EXPECT_EQ(char_is_digit(c.c), c.digit) << (int)c.c;
        EXPECT_EQ(char_is_alphabetic(c.c), c.alpha) << (int)c.c;
        EXPECT_EQ(char_is_alphanumeric(c.c), c.alnum) << (int)c.c;
        EXPECT_EQ(char_is_whitespace(c.c), c.space) << (int)c.c;
        EXPECT_EQ(char_is_ascii(c.c), c.ascii) << (int)c.c;
    }
}

}  // namespace
