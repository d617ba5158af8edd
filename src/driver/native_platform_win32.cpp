// The toolchain built for Windows drives MinGW-w64 GCC (see native_build.cpp).
#include "driver/native_build.h"

namespace vyr::driver {

const NativePlatform& host_native_platform() {
    return windows_native_platform();
}

void return_free_memory() {}

}  // namespace vyr::driver
