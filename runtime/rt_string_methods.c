/* The string methods generated code calls by name (s.trim(), s.to_upper(), s.split(sep), ...).
 * Every result is a new string (or vector of new strings) with count 1; the receiver and the
 * arguments are neither released nor changed. Text is treated as bytes: case mapping changes
 * ASCII letters only, so UTF-8 sequences pass through unchanged. */
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"
#include "rt_string.h"
#include "rt_vec.h"

static size_t readable(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

static int is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

rt_string_t rt_string_trim(rt_string_t s) {
    size_t start = 0, end = readable(s);
    while (start < end && is_blank(s.data[start])) start++;
    while (end > start && is_blank(s.data[end - 1])) end--;
    return rt_string_from_bytes(end > start ? s.data + start : NULL, end - start);
}

/* A copy of s with each byte in [from_lo, from_hi] moved by shift. */
static rt_string_t mapped_case(rt_string_t s, char from_lo, char from_hi, int shift) {
    rt_string_t out = rt_string_from_bytes(s.data, readable(s));
    for (int64_t i = 0; i < out.length; i++) {
        if (out.data[i] >= from_lo && out.data[i] <= from_hi)
            out.data[i] = (char)(out.data[i] + shift);
    }
    return out;
}

rt_string_t rt_string_to_upper(rt_string_t s) {
    return mapped_case(s, 'a', 'z', 'A' - 'a');
}

rt_string_t rt_string_to_lower(rt_string_t s) {
    return mapped_case(s, 'A', 'Z', 'a' - 'A');
}

/* Reverses by UTF-8 sequence, so a multi-byte character stays readable. */
rt_string_t rt_string_reverse(rt_string_t s) {
    size_t len = readable(s);
    rt_string_t out = rt_string_from_bytes(s.data, len);
    size_t end = len;
    size_t at = 0;
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && ((unsigned char)s.data[start] & 0xC0) == 0x80) start--;
        memcpy(out.data + at, s.data + start, end - start);
        at += end - start;
        end = start;
    }
    return out;
}

int rt_string_starts_with(rt_string_t s, rt_string_t prefix) {
    size_t want = readable(prefix);
    return want <= readable(s) && (want == 0 || memcmp(s.data, prefix.data, want) == 0);
}

int rt_string_ends_with(rt_string_t s, rt_string_t suffix) {
    size_t have = readable(s), want = readable(suffix);
    return want <= have && (want == 0 || memcmp(s.data + have - want, suffix.data, want) == 0);
}

/* Index of the first occurrence of needle (non-empty) in s at or after from, or -1. */
static int64_t find_from(rt_string_t s, rt_string_t needle, size_t from) {
    size_t hay = readable(s), want = readable(needle);
    if (want == 0 || want > hay) return -1;
    for (size_t i = from; i + want <= hay; i++) {
        if (memcmp(s.data + i, needle.data, want) == 0) return (int64_t)i;
    }
    return -1;
}

rt_string_t rt_string_replace(rt_string_t s, rt_string_t from, rt_string_t to) {
    size_t len = readable(s), from_len = readable(from), to_len = readable(to);
    if (from_len == 0) return rt_string_from_bytes(s.data, len);
    size_t count = 0;
    for (int64_t at = find_from(s, from, 0); at >= 0;
         at = find_from(s, from, (size_t)at + from_len))
        count++;
    if (to_len > from_len && count > (SIZE_MAX - len) / (to_len - from_len))
        rt_panic("replaced string too large");
    size_t out_len = len - count * from_len + count * to_len;
    char* buffer = rt_xmalloc(out_len + 1);
    size_t in = 0, out = 0;
    for (int64_t at = find_from(s, from, 0); at >= 0; at = find_from(s, from, in)) {
        memcpy(buffer + out, s.data + in, (size_t)at - in);
        out += (size_t)at - in;
        if (to_len) memcpy(buffer + out, to.data, to_len);
        out += to_len;
        in = (size_t)at + from_len;
    }
    if (len > in) memcpy(buffer + out, s.data + in, len - in);
    rt_string_t result = rt_string_from_bytes(buffer, out_len);
    free(buffer);
    return result;
}

VyrVec rt_string_split(rt_string_t s, rt_string_t separator) {
    VyrVec parts = rt_vec_new(sizeof(rt_string_t));
    size_t len = readable(s), sep_len = readable(separator);
    size_t in = 0;
    if (sep_len > 0) {
        for (int64_t at = find_from(s, separator, 0); at >= 0; at = find_from(s, separator, in)) {
            rt_string_t part = rt_string_from_bytes(s.data + in, (size_t)at - in);
            rt_vec_push(&parts, &part);
            in = (size_t)at + sep_len;
        }
    }
    rt_string_t rest = rt_string_from_bytes(len > in ? s.data + in : NULL, len - in);
    rt_vec_push(&parts, &rest);
    return parts;
}

double rt_string_parse_float(rt_string_t s) {
    size_t len = readable(s);
    char* text = rt_xmalloc(len + 1);
    if (len) memcpy(text, s.data, len);
    text[len] = 0;
    char* end = NULL;
    double value = strtod(text, &end);
    while (end && is_blank(*end)) end++;
    /* Anything but blanks after the number, or no number at all, gives 0. */
    int whole = end != text && end && *end == 0 && len > 0;
    free(text);
    return whole ? value : 0.0;
}
