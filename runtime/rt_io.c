/* Console writers and the line reader. The writers copy by length, so text with NUL bytes
 * is written whole, and they never release the caller's string. */
#include "rt_io.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"

static void write_text(FILE* stream, rt_string_t s) {
    /* The length test also keeps a negative length from turning into a huge size_t. */
    if (s.data != NULL && s.length > 0) fwrite(s.data, 1, (size_t)s.length, stream);
}

void rt_println(rt_string_t s) {
    write_text(stdout, s);
    fputc('\n', stdout);
}

void rt_print(rt_string_t s) {
    write_text(stdout, s);
}

void rt_eprintln(rt_string_t s) {
    write_text(stderr, s);
    fputc('\n', stderr);
}

void rt_print_int(int64_t value) {
    /* int64_t is plain long on some platforms, so the cast makes the argument match %lld. */
    printf("%lld", (long long)value);
}

void rt_print_float(double value) {
    printf("%f", value);
}

int64_t rt_read_stdin(char* buffer, int64_t size) {
    if (buffer == NULL || size <= 0) return 0;
    /* fgets takes its size as an int; a larger size is clamped rather than converted out of range. */
    int chunk = size > INT_MAX ? INT_MAX : (int)size;
    if (fgets(buffer, chunk, stdin) == NULL) {
        buffer[0] = '\0';
        return 0;
    }
    size_t len = strlen(buffer);
    /* A line too long for the buffer has no newline here and its rest waits for the next call:
       with size 4, "abcdef" arrives as "abc", then "def". */
    if (len > 0 && buffer[len - 1] == '\n') buffer[--len] = '\0';
    return (int64_t)len;
}

rt_string_t rt_read_stdin_line(void) {
    size_t capacity = 64;
    size_t length = 0;
    char* text = rt_xmalloc(capacity);
    /* An int, so that EOF stays distinct from the byte 0xFF. */
    int c;
    while ((c = fgetc(stdin)) != EOF && c != '\n') {
        /* Keeps one byte free for the terminator: at length 63 of 64 the buffer doubles to 128
           before the next byte is stored. */
        if (length + 1 >= capacity) {
            capacity *= 2;
            text = rt_xrealloc(text, capacity);
        }
        text[length++] = (char)c;
    }
    text[length] = '\0';
    rt_string_t s;
    s.data = text;
    s.length = (int64_t)length;
    s.ref_count = 1;
    return s;
}
