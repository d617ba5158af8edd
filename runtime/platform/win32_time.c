/* Sleeping and the monotonic clock on Windows. */
#include <windows.h>

#include "vyr_sys.h"

void vyr_sys_sleep_ms(int ms) {
    if (ms > 0) Sleep((DWORD)ms);
}

int64_t vyr_sys_monotonic_ns(void) {
    /* The frequency is fixed at boot; reading it every time is cheap and needs no lock. */
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    int64_t whole = counter.QuadPart / frequency.QuadPart;
    int64_t part = counter.QuadPart % frequency.QuadPart;
    /* Split so counter * 1e9 cannot overflow after long uptimes. */
    return whole * 1000000000 + part * 1000000000 / frequency.QuadPart;
}

void vyr_sys_yield(void) {
    SwitchToThread();
}
