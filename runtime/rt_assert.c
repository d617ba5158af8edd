/* The language's assertions: one failure path that reports and ends the program. */
#include "rt_assert.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_process.h"

/* Writes "assertion failed: " and the formatted text as one line to standard error and ends
 * the program with exit code 1; what the program printed before comes out first. */
static void fail(const char* format, ...) __attribute__((noreturn, format(printf, 1, 2)));
static void fail(const char* format, ...) {
    fflush(stdout);
    va_list args;
    va_start(args, format);
    fputs("assertion failed: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    vyr_exit(1);
}

/* The length and text of s for "%.*s" (NULL text is empty). */
static int shown_length(rt_string_t s) {
    if (s.data == NULL || s.length <= 0) return 0;
    return s.length > 4096 ? 4096 : (int)s.length;
}

static const char* shown_text(rt_string_t s) {
    return s.data != NULL ? s.data : "";
}

/* x with the fewest significant digits (15 to 17) that read back as exactly x, so two values
 * that differ never print alike and simple ones stay short. */
typedef struct {
    char text[40];
} Number;

static Number number(double x) {
    Number n;
    for (int digits = 15; digits <= 17; digits++) {
        snprintf(n.text, sizeof n.text, "%.*g", digits, x);
        if (strtod(n.text, NULL) == x) break;
    }
    return n;
}

static const char* bool_word(int b) {
    return b ? "true" : "false";
}

void assert_eq_int(int64_t left, int64_t right) {
    if (left != right) fail("%lld == %lld", (long long)left, (long long)right);
}

void assert_eq_float(double left, double right) {
    if (!(left == right)) fail("%s == %s", number(left).text, number(right).text);
}

void assert_eq_bool(int left, int right) {
    if ((left != 0) != (right != 0)) fail("%s == %s", bool_word(left), bool_word(right));
}

void assert_eq_char(char left, char right) {
    if (left != right) fail("'%c' == '%c'", left, right);
}

void assert_eq_string(rt_string_t left, rt_string_t right) {
    if (!rt_string_eq(left, right)) {
        fail("\"%.*s\" == \"%.*s\"", shown_length(left), shown_text(left), shown_length(right),
             shown_text(right));
    }
}

void assert_true(int condition) {
    if (!condition) fail("expected true, got false");
}

void assert_false(int condition) {
    if (condition) fail("expected false, got true");
}

void assert_near(double left, double right, double tolerance) {
    double gap = left > right ? left - right : right - left;
    /* Written so that a NaN anywhere fails. */
    if (!(gap <= tolerance)) {
        fail("%s is not within %s of %s", number(left).text, number(tolerance).text,
             number(right).text);
    }
}

void assert_null(const void* pointer) {
    if (pointer != NULL) fail("expected null, got a pointer");
}

void assert_some(VyrOption option) {
    if (option.tag != OPTION_SOME) fail("expected Some, got None");
}

void assert_ok(VyrResult result) {
    if (result.tag != RESULT_OK) fail("expected Ok, got Err");
}

void assert_err(VyrResult result) {
    if (result.tag != RESULT_ERR) fail("expected Err, got Ok");
}

void assert_contains(rt_string_t haystack, rt_string_t needle) {
    if (!rt_string_contains(haystack, needle)) {
        fail("\"%.*s\" does not contain \"%.*s\"", shown_length(haystack), shown_text(haystack),
             shown_length(needle), shown_text(needle));
    }
}

void assert_len(int64_t length, int64_t expected) {
    if (length != expected)
        fail("length %lld, expected %lld", (long long)length, (long long)expected);
}
