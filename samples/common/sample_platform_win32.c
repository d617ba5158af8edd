/* The samples' clock and console on Windows. */
#include <windows.h>

#include "sample_platform.h"

uint64_t sample_clock_frequency(void) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    /* The fallback of 1 keeps the division in sample_clock_ms from dividing by zero. */
    return frequency.QuadPart > 0 ? (uint64_t)frequency.QuadPart : 1;
}

uint64_t sample_clock_ticks(void) {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return (uint64_t)count.QuadPart;
}

double sample_clock_ms(void) {
    /* Working in double keeps fractions of a millisecond: 25000 ticks at 10000000 per second give
       2.5. */
    return (double)sample_clock_ticks() * 1000.0 / (double)sample_clock_frequency();
}

void sample_console_utf8(void) {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}
