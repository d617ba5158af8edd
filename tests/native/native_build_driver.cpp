// Test-only entry to the native build: native_build_driver BASE INPUT RUN C...
// (RUN is 0 or 1). Ends the way the toolchain would.
#include <string>
#include <vector>

#include "driver/native_build.h"

int main(int argc, char** argv) {
    if (argc < 4) return 64;
    std::vector<std::string> c_files(argv + 4, argv + argc);
    vyr::driver::build_native_executable(argv[1], c_files, std::string(argv[3]) == "1", argv[2]);
    return 0;
}
