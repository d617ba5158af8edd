/* Console output and line input. */
#ifndef VYR_RT_IO_H
#define VYR_RT_IO_H

#include <stdint.h>

#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes s's bytes and a newline to standard output. s stays the caller's: it is not released. */
void rt_println(rt_string_t s);

/* Writes s's bytes to standard output, no newline. s is not released. */
void rt_print(rt_string_t s);

/* Writes s's bytes and a newline to standard error. s is not released. */
void rt_eprintln(rt_string_t s);

/* Writes value in decimal to standard output, no newline. */
void rt_print_int(int64_t value);

/* Writes value with six decimals ("%f") to standard output, no newline. */
void rt_print_float(double value);

/* Reads one line of standard input into buffer (at most size - 1 bytes, terminated) and
 * returns its length without the newline, which is removed; 0 at end of input, on a read
 * error, for a NULL buffer or a size below 1. A carriage return before the newline stays. */
int64_t rt_read_stdin(char* buffer, int64_t size);

/* Reads one line of standard input of any length as a new string (count 1) without its
 * newline (the builtin io.read_stdin()); the empty string at end of input or on a read
 * error. A carriage return before the newline stays. */
rt_string_t rt_read_stdin_line(void);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_IO_H */
