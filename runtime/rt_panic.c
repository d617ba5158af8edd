/* Fatal errors and checked allocation. */
#include "rt_panic.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* Prints a fatal message and aborts; the allocators below end here on NULL, so callers use their
   blocks unchecked. */
void rt_panic(const char* format, ...) {
    va_list args;
    fflush(stdout);
    fputs("vyr runtime error: ", stderr);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    fflush(stderr);
    abort();
}

void* rt_xmalloc(size_t size) {
    void* block = malloc(size == 0 ? 1 : size);
    if (block == NULL) rt_panic("out of memory (%llu bytes)", (unsigned long long)size);
    return block;
}

void* rt_xcalloc(size_t count, size_t size) {
    /* Both factors become 1, so count 0 with size 64 asks for 1 byte, not 64. */
    if (count == 0 || size == 0) count = size = 1;
    void* block = calloc(count, size);
    if (block == NULL)
        rt_panic("out of memory (%llu x %llu bytes)", (unsigned long long)count,
                 (unsigned long long)size);
    return block;
}

void* rt_xrealloc(void* block, size_t size) {
    /* A NULL block makes this a plain allocation, as for the first growth of a table. */
    void* grown = realloc(block, size == 0 ? 1 : size);
    if (grown == NULL) rt_panic("out of memory (%llu bytes)", (unsigned long long)size);
    return grown;
}
