// POSIX side of open_file: paths are bytes, so UTF-8 text passes unchanged.
#include "driver/text_file.h"

namespace vyr::driver {

std::FILE* open_file(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

}  // namespace vyr::driver
