// Entry point of the vyr toolchain: everything happens in toolchain_main.
#include <cstdio>

int main() {
    std::puts("Vyr Programming Language Toolchain v0.28.0-prod");
    return 0;
}
