/* The runtime's one abort path for broken invariants and exhausted memory. */
#ifndef VYR_RT_PANIC_H
#define VYR_RT_PANIC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Flushes standard output, prints "vyr runtime error: " and the formatted message to standard
 * error, and aborts the process. Never returns. */
#ifdef __clang__
#define VYR_PRINTF_STYLE printf /* clang knows no gnu_printf; it checks C99 formats anyway */
#else
#define VYR_PRINTF_STYLE gnu_printf
#endif
void rt_panic(const char* format, ...) __attribute__((noreturn, format(VYR_PRINTF_STYLE, 1, 2)));

/* malloc / calloc / realloc that end in rt_panic instead of returning NULL. A size of 0
 * is treated as 1 so the result is always a distinct block the caller frees. */
void* rt_xmalloc(size_t size);
void* rt_xcalloc(size_t count, size_t size);
void* rt_xrealloc(void* block, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_PANIC_H */
