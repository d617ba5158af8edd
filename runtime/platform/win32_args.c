/* The program's arguments on Windows, as the C runtime split the command line. */
#include <stdlib.h>

#include "vyr_sys.h"

int vyr_sys_argc(void) {
    return __argv != NULL ? __argc : 0;
}

char** vyr_sys_argv(void) {
    return __argv;
}
