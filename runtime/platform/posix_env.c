/* The environment on POSIX systems. */
#define _POSIX_C_SOURCE 200809L
#include <stdlib.h>

#include "vyr_sys.h"

int vyr_sys_set_env(const char* name, const char* value) {
    return value != NULL ? setenv(name, value, 1) : unsetenv(name);
}
