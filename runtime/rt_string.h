/* Strings shared by every runtime module and every generated program.
 *
 * An rt_string_t is passed by value. Its reference count lives inside the
 * value itself: copying the structure copies the count, and retain/release
 * change only the value whose address they receive. Generated code reads and
 * writes the three fields directly, so their names, types and order are fixed.
 */
#ifndef VYR_RT_STRING_H
#define VYR_RT_STRING_H

#include <stddef.h>
#include <stdint.h>

#include "rt_vec.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char* data;        /* heap text, NUL-terminated when made here; NULL after the last release */
    int64_t length;    /* bytes of text, terminator not counted; may include NUL bytes */
    int32_t ref_count; /* references this value stands for */
} rt_string_t;

/* New string copying text up to its first NUL (NULL gives ""); count 1, caller owns the text. */
rt_string_t rt_string_from(const char* text);

/* New string copying exactly length bytes of bytes (NULL or 0 gives ""), NUL bytes included;
 * a terminator is added; count 1, caller owns the text. */
rt_string_t rt_string_from_bytes(const char* bytes, size_t length);

/* New string holding a's bytes then b's; a NULL-text operand counts as empty; the operands
 * are neither released nor changed; count 1, caller owns the text. */
rt_string_t rt_string_concat(rt_string_t a, rt_string_t b);

/* Adds one to s's count; NULL is ignored. */
void rt_string_retain(rt_string_t* s);

/* Takes one from s's count and frees the text when it reaches zero (data NULL, length 0,
 * count 0 afterwards); NULL or a value with NULL text is ignored. */
void rt_string_release(rt_string_t* s);

/* 1 when a and b hold the same bytes (compared by length, NUL bytes included), else 0;
 * NULL text counts as empty. */
int rt_string_eq(rt_string_t a, rt_string_t b);

/* The functions of the language's string module (string.len, substr, contains, parse_int). */

/* Number of bytes of s (0 for NULL text). */
int64_t rt_string_len(rt_string_t s);

/* New string of up to count bytes of s starting at byte start; the range is clipped to the
 * text, so a start past the end or a negative count gives ""; count 1, caller owns the text. */
rt_string_t rt_string_substr(rt_string_t s, int64_t start, int64_t count);

/* 1 when needle's bytes occur in s (an empty needle always does), else 0. */
int rt_string_contains(rt_string_t s, rt_string_t needle);

/* The decimal integer that is all of s after surrounding blanks (optional sign, digits);
 * 0 when s is not such a number or does not fit 64 bits. */
int64_t rt_string_parse_int(rt_string_t s);

/* The string methods. Each result is a new value with count 1 that the caller owns; the
 * receiver and arguments are not changed. Case mapping changes ASCII letters only. */

/* s without leading and trailing blanks (space, tab, CR, LF). */
rt_string_t rt_string_trim(rt_string_t s);
rt_string_t rt_string_to_upper(rt_string_t s);
rt_string_t rt_string_to_lower(rt_string_t s);
/* s with its UTF-8 characters in reverse order. */
rt_string_t rt_string_reverse(rt_string_t s);
/* 1 when s begins (ends) with the bytes of the second string, else 0; "" always does. */
int rt_string_starts_with(rt_string_t s, rt_string_t prefix);
int rt_string_ends_with(rt_string_t s, rt_string_t suffix);
/* s with every non-overlapping occurrence of from, left to right, replaced by to; an empty
 * from changes nothing. */
rt_string_t rt_string_replace(rt_string_t s, rt_string_t from, rt_string_t to);
/* The pieces of s between occurrences of separator, as a vector of rt_string_t (always at
 * least one piece; an empty separator gives s whole). */
VyrVec rt_string_split(rt_string_t s, rt_string_t separator);
/* The number that is all of s after blanks; 0 when s is not such a number. */
double rt_string_parse_float(rt_string_t s);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_STRING_H */
