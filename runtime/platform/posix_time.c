/* Sleeping and the monotonic clock on POSIX systems. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <sched.h>
#include <time.h>

#include "vyr_sys.h"

void vyr_sys_sleep_ms(int ms) {
    if (ms <= 0) return;
    struct timespec left = {ms / 1000, (long)(ms % 1000) * 1000000L};
    /* A signal cuts nanosleep short; sleep out the rest. */
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int64_t vyr_sys_monotonic_ns(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + (int64_t)now.tv_nsec;
}

void vyr_sys_yield(void) {
    sched_yield();
}

int64_t vyr_sys_epoch_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}
