/* Secure random bytes on Linux and other POSIX systems: getrandom(2), with
 * /dev/urandom for kernels that lack the system call. */
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "vyr_random.h"

/* Reads n bytes from /dev/urandom; 1 when all arrived. */
static int read_urandom(unsigned char* p, size_t n) {
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    while (n > 0) {
        ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        p += got;
        n -= (size_t)got;
    }
    close(fd);
    return n == 0;
}

int vyr_sys_random(void* buf, size_t n) {
    unsigned char* p = (unsigned char*)buf;
    while (n > 0) {
        /* getrandom returns at most 32 MiB per call; loop until done. */
        ssize_t got = getrandom(p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == ENOSYS) return read_urandom(p, n);
        if (got <= 0) return 0;
        p += got;
        n -= (size_t)got;
    }
    return 1;
}
