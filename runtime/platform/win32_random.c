/* Secure random bytes on Windows: the system-preferred generator of
 * BCryptGenRandom (link with -lbcrypt). */
#include <windows.h>
/* bcrypt.h needs the types of windows.h first. */
#include <bcrypt.h>

#include "vyr_random.h"

int vyr_sys_random(void* buf, size_t n) {
    unsigned char* p = (unsigned char*)buf;
    while (n > 0) {
        /* The length argument is 32-bit: hand over large buffers in pieces. */
        ULONG chunk = n > 0x40000000u ? 0x40000000u : (ULONG)n;
        NTSTATUS st = BCryptGenRandom(NULL, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (st < 0) return 0;
        p += chunk;
        n -= chunk;
    }
    return 1;
}
