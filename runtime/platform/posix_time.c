/* Sleeping on POSIX systems. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <time.h>

#include "vyr_sys.h"

void vyr_sys_sleep_ms(int ms) {
    if (ms <= 0) return;
    struct timespec left = {ms / 1000, (long)(ms % 1000) * 1000000L};
    /* A signal cuts nanosleep short; sleep out the rest. */
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
