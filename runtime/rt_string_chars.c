/* Characters of strings: a Char is one byte, so these work byte by byte, and the character
 * tests answer for ASCII only (a byte of a multi-byte UTF-8 character is none of digit,
 * letter or space). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"
#include "rt_string.h"

/* Converts between strings and vectors of bytes or lines, and classifies single characters by
   ASCII range. Functions that read a string first take its length from byte_count, which turns
   NULL text or a negative length into zero, so such a value behaves as empty. Results are built in
   fresh blocks, and an index, element size or code out of range ends in rt_panic. */
static size_t byte_count(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

VyrVec rt_string_chars(rt_string_t s) {
    VyrVec v = rt_vec_new(1);
    size_t n = byte_count(s);
    if (n == 0) return v;
    v.data = rt_xmalloc(n);
    memcpy(v.data, s.data, n);
    v.len = v.cap = n;
    return v;
}

char rt_string_char_at(rt_string_t s, int64_t index) {
    size_t n = byte_count(s);
    /* An empty string rejects every index here, so NULL text is never dereferenced below. */
    if (index < 0 || (uint64_t)index >= n) {
        rt_panic("char_at index %lld out of range for a string of length %llu", (long long)index,
                 (unsigned long long)n);
    }
    return s.data[index];
}

VyrVec rt_string_lines(rt_string_t s) {
    VyrVec v = rt_vec_new(sizeof(rt_string_t));
    size_t n = byte_count(s), start = 0;
    /* "a\r\n\nb" gives "a", "" and "b"; after a final newline start equals n, so no empty line
       follows. */
    while (start < n) {
        const char* nl = memchr(s.data + start, '\n', n - start);
        size_t end = nl != NULL ? (size_t)(nl - s.data) : n;
        size_t cut = end > start && s.data[end - 1] == '\r' ? end - 1 : end;
        rt_string_t line = rt_string_from_bytes(s.data + start, cut - start);
        rt_vec_push(&v, &line);
        start = end + 1;
    }
    return v;
}

VyrVec rt_string_as_bytes(rt_string_t s) {
    return rt_vec_from_bytes(s.data, byte_count(s));
}

rt_string_t rt_string_from_char(char c) {
    return rt_string_from_bytes(&c, 1);
}

rt_string_t rt_string_from_chars(VyrVec chars) {
    /* An empty vector passes whatever its element size and gives "". */
    if (chars.len > 0 && chars.elem_size != 1) {
        rt_panic("collect of a vector whose elements are not characters");
    }
    return rt_string_from_bytes(chars.len > 0 ? (const char*)chars.data : "", (size_t)chars.len);
}

char rt_int_to_char(int64_t code) {
    if (code < 0 || code > 255) {
        rt_panic("to_char of %lld, which is no character code (0 to 255)", (long long)code);
    }
    /* Codes 128 to 255 keep their bit pattern; where char is signed, 200 reads back as -56. */
    return (char)(unsigned char)code;
}

int char_is_digit(char c) {
    return c >= '0' && c <= '9';
}

int char_is_alphabetic(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int char_is_alphanumeric(char c) {
    return char_is_digit(c) || char_is_alphabetic(c);
}

int char_is_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int char_is_ascii(char c) {
    /* Without the cast, a signed char of 0x80 or above would be negative and pass as ASCII. */
    return (unsigned char)c < 0x80;
}
