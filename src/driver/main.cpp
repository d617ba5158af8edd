// Entry point of the vyr toolchain: everything happens in toolchain_main.
// On Windows the executable starts at wmain instead (entry_win32.cpp, linked
// with -municode), which reads the arguments as UTF-16; this function is then
// present but not called.
#include <string>
#include <vector>

#include "driver/toolchain.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int k = 1; k < argc; ++k) arguments.emplace_back(argv[k]);
    return vyr::driver::toolchain_main(arguments);
}
