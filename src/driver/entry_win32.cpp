// The Windows entry: the C runtime calls wmain (the executable is linked with
// -municode), so the arguments arrive as UTF-16 and are converted to UTF-8
// before toolchain_main sees them. Standard output and standard error are put
// into binary mode so the bytes written are exactly the bytes meant (no LF to
// CR LF translation).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/toolchain.h"

namespace {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string to_utf8(const wchar_t* wide) {
    std::size_t size = std::wcslen(wide);
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX)) return std::string();
    int length = static_cast<int>(size);
    int count = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return std::string();
    std::string text(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), count, nullptr, nullptr);
    return text;
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments;
    for (int k = 1; k < argc; ++k) arguments.push_back(to_utf8(argv[k]));
    return vyr::driver::toolchain_main(arguments);
}
