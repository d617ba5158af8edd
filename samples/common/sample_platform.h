/* The sample programs' interface to the operating system. Each function is
 * implemented once in sample_platform_posix.c and once in
 * sample_platform_win32.c; the build picks one side, so no sample source
 * needs a system header or a platform test of its own. */
#ifndef SAMPLE_PLATFORM_H
#define SAMPLE_PLATFORM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ticks per second of sample_clock_ticks (never 0). */
uint64_t sample_clock_frequency(void);

/* The current count of a monotonic clock that wall-clock changes do not move
 * (the performance counter on Windows, CLOCK_MONOTONIC elsewhere). */
uint64_t sample_clock_ticks(void);

/* Milliseconds of the monotonic clock, for differences of two readings. */
double sample_clock_ms(void);

/* Lets the console take UTF-8 text in and out (code page 65001 on Windows;
 * terminals elsewhere already do). */
void sample_console_utf8(void);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLE_PLATFORM_H */
