// The toolchain built for Linux drives the host GCC (see native_build.cpp).
#include "driver/native_build.h"

namespace vyr::driver {

const NativePlatform& host_native_platform() {
    return linux_native_platform();
}

}  // namespace vyr::driver
