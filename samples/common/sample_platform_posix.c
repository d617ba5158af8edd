/* The samples' clock and console on POSIX systems. */
#define _POSIX_C_SOURCE 200809L
#include <time.h>

#include "sample_platform.h"

uint64_t sample_clock_frequency(void) {
    return 1000000000u;
}

uint64_t sample_clock_ticks(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* The cast widens the seconds to 64 bits before the multiplication, which a 32-bit time_t
       would overflow. */
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

double sample_clock_ms(void) {
    /* Ticks are nanoseconds: 2500000 of them give 2.5. */
    return (double)sample_clock_ticks() / 1e6;
}

void sample_console_utf8(void) {}
