// POSIX side of open_file: paths are bytes, so UTF-8 text passes unchanged.
#include "support/text_file.h"

namespace vyr::support {

std::FILE* open_file(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

}  // namespace vyr::support
