/* Sleeping on Windows. */
#include <windows.h>

#include "vyr_sys.h"

void vyr_sys_sleep_ms(int ms) {
    if (ms > 0) Sleep((DWORD)ms);
}
