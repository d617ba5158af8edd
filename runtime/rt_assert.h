/* The language's assertions. Each returns when its condition holds; otherwise it flushes
 * standard output, writes "assertion failed: " and the values concerned as one line to
 * standard error, and ends the program with exit code 1.
 *
 * assert_eq is typed by the values it compares: assert_eq_int, _float (exact equality),
 * _bool, _char and _string (byte equality). */
#ifndef VYR_RT_ASSERT_H
#define VYR_RT_ASSERT_H

#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* "assertion failed: 1 == 2" */
void assert_eq_int(int64_t left, int64_t right);
/* Values written with as many digits as tell them apart (15 to 17 significant ones). */
void assert_eq_float(double left, double right);
/* "assertion failed: true == false" */
void assert_eq_bool(int left, int right);
/* "assertion failed: 'a' == 'b'" */
void assert_eq_char(char left, char right);
/* "assertion failed: \"left\" == \"right\"" */
void assert_eq_string(rt_string_t left, rt_string_t right);

/* "assertion failed: expected true, got false" and the converse. */
void assert_true(int condition);
void assert_false(int condition);

/* Holds when |left - right| <= tolerance: "assertion failed: 1.5 is not within 0.01 of 1.6". */
void assert_near(double left, double right, double tolerance);

/* Holds for a null pointer: "assertion failed: expected null, got a pointer". */
void assert_null(const void* pointer);

/* "assertion failed: expected Some, got None". */
void assert_some(VyrOption option);

/* "assertion failed: expected Ok, got Err" and the converse. */
void assert_ok(VyrResult result);
void assert_err(VyrResult result);

/* Holds when needle's bytes occur in haystack:
 * "assertion failed: \"haystack\" does not contain \"needle\"". */
void assert_contains(rt_string_t haystack, rt_string_t needle);

/* Holds when length equals expected: "assertion failed: length 3, expected 2". */
void assert_len(int64_t length, int64_t expected);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_ASSERT_H */
