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

int64_t vyr_sys_epoch_ms(void) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    /* 100 ns steps since 1601-01-01; 11644473600 s lie between the two epochs. */
    uint64_t ticks = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (int64_t)(ticks / 10000) - INT64_C(11644473600000);
}
