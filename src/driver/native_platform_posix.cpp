// The toolchain built for Linux drives the host GCC (see native_build.cpp).
#include "driver/native_build.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vyr::driver {

const NativePlatform& host_native_platform() {
    return linux_native_platform();
}

void return_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace vyr::driver
