/* The environment on Windows. _putenv_s changes the C library's copy, which getenv reads, and
 * the process's own, which started programs inherit; an empty value removes the variable. */
#include <stdlib.h>

#include "vyr_sys.h"

int vyr_sys_set_env(const char* name, const char* value) {
    return _putenv_s(name, value != NULL ? value : "") == 0 ? 0 : -1;
}
