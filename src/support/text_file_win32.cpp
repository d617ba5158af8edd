// Win32 side of open_file: the UTF-8 path and mode become UTF-16 for _wfopen,
// so names outside the ANSI code page open correctly.
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "support/text_file.h"

namespace vyr::support {
namespace {

// Converts UTF-8 to UTF-16; false when the text is not valid UTF-8.
bool to_wide(const std::string& text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0) return false;
    wide.resize(static_cast<std::size_t>(count));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), count);
    return true;
}

}  // namespace

std::FILE* open_file(const std::string& path, const char* mode) {
    std::wstring wide_path, wide_mode;
    if (!to_wide(path, wide_path) || !to_wide(mode, wide_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(wide_path.c_str(), wide_mode.c_str());
}

}  // namespace vyr::support
