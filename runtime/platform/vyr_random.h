/* The system's secure random source, behind one function so that the crypto
 * module stays free of platform code. Implemented by posix_random.c (getrandom,
 * falling back to /dev/urandom) and win32_random.c (BCryptGenRandom). */
#ifndef VYR_PLATFORM_RANDOM_H
#define VYR_PLATFORM_RANDOM_H

#include <stddef.h>

/* Fills the n bytes at buf from the operating system's cryptographically secure
 * generator. Returns 1 on success and 0 when the source could not deliver all
 * n bytes (buf is then partly written and must not be used). n 0 returns 1. */
int vyr_sys_random(void* buf, size_t n);

#endif /* VYR_PLATFORM_RANDOM_H */
