// Source files: regular files up to a size limit, read whole as UTF-8 text.
#include "driver/source_file.h"

#include <system_error>

#include "driver/native_text.h"
#include "support/text_file.h"

namespace vyr::driver {

namespace fs = std::filesystem;

bool may_open_source(const fs::path& path, std::string& reason) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec) return true;  // opening it gives the system's own reason
    if (fs::is_directory(status)) return true;
    if (!fs::is_regular_file(status)) {
        reason = "not a regular file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > most_source_bytes) {
        reason = support::too_large_reason(most_source_bytes);
        return false;
    }
    return true;
}

bool read_source_text(const fs::path& path, std::string& text, std::string& reason) {
    if (!may_open_source(path, reason)) return false;
    if (!support::read_file(text_from_path(path), text, reason, most_source_bytes)) return false;
    if (support::is_valid_utf8(text)) return true;
    reason = "the file is not valid UTF-8 text";
    return false;
}

}  // namespace vyr::driver
