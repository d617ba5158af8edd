/* The language's string module: length, substring, search and integer parsing. */
#include <stdlib.h>
#include <string.h>

#include "rt_string.h"

/* Bytes of s that may be read: NULL text or a negative length count as empty. */
static size_t readable(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

int64_t rt_string_len(rt_string_t s) {
    return (int64_t)readable(s);
}

rt_string_t rt_string_substr(rt_string_t s, int64_t start, int64_t count) {
    size_t len = readable(s);
    if (start < 0) start = 0;
    if (count <= 0 || (uint64_t)start >= len) return rt_string_from("");
    size_t room = len - (size_t)start;
    size_t take = (uint64_t)count < room ? (size_t)count : room;
    return rt_string_from_bytes(s.data + start, take);
}

int rt_string_contains(rt_string_t s, rt_string_t needle) {
    size_t hay = readable(s);
    size_t want = readable(needle);
    if (want == 0) return 1;
    if (want > hay) return 0;
    for (size_t i = 0; i <= hay - want; i++) {
        if (memcmp(s.data + i, needle.data, want) == 0) return 1;
    }
    return 0;
}

static int is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int64_t rt_string_parse_int(rt_string_t s) {
    size_t len = readable(s);
    size_t i = 0;
    while (i < len && is_blank(s.data[i])) i++;
    while (len > i && is_blank(s.data[len - 1])) len--;
    int negative = 0;
    if (i < len && (s.data[i] == '+' || s.data[i] == '-')) negative = s.data[i++] == '-';
    if (i == len) return 0;
    /* Accumulate as a negative number so INT64_MIN is representable. */
    int64_t value = 0;
    for (; i < len; i++) {
        char c = s.data[i];
        if (c < '0' || c > '9') return 0;
        int digit = c - '0';
        if (value < (INT64_MIN + digit) / 10) return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == INT64_MIN) return 0;
        value = -value;
    }
    return value;
}
