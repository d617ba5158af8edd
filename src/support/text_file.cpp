// Whole-file reading and writing over the platform's open_file.
#include "support/text_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace vyr::support {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string system_reason() {
    return std::strerror(errno);
}

}  // namespace

bool read_file(const std::string& path, std::string& contents, std::string& reason,
               std::size_t most_bytes) {
    errno = 0;
    FileHandle file(open_file(path, "rb"));
    if (!file) {
        reason = system_reason();
        return false;
    }
    contents.clear();
    // Room for the whole file at once where its size is known, so the text
    // is not held in a buffer grown by doubling (up to twice its size).
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        // A directory may report any size (LONG_MAX on some systems): only a
        // plausible text size is reserved.
        constexpr long kMostReserved = 1L << 30;
        if (size > 0 && size <= kMostReserved && static_cast<std::size_t>(size) <= most_bytes) {
            contents.reserve(static_cast<std::size_t>(size));
        }
        std::rewind(file.get());
    }
    errno = 0;  // an unseekable file is read all the same
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // A device or a file that grows while it is read stops here, before
        // it holds more than the limit in memory.
        if (got > most_bytes - contents.size()) {
            reason = too_large_reason(most_bytes);
            return false;
        }
        contents.append(buffer, got);
    }
    if (std::ferror(file.get())) {
        reason = system_reason();
        return false;
    }
    return true;
}

std::string too_large_reason(std::size_t most_bytes) {
    constexpr std::size_t mib = std::size_t{1} << 20;
    if (most_bytes >= mib && most_bytes % mib == 0) {
        return "the file is larger than " + std::to_string(most_bytes / mib) + " MiB";
    }
    return "the file is larger than " + std::to_string(most_bytes) + " bytes";
}

bool write_file(const std::string& path, std::string_view contents, std::string& reason) {
    return write_file(path, std::vector<std::string_view>{contents}, reason);
}

bool write_file(const std::string& path, const std::vector<std::string_view>& pieces,
                std::string& reason) {
    errno = 0;
    std::FILE* raw = open_file(path, "wb");
    if (!raw) {
        reason = system_reason();
        return false;
    }
    bool written = true;
    for (std::string_view piece : pieces) {
        if (std::fwrite(piece.data(), 1, piece.size(), raw) != piece.size()) {
            written = false;
            break;
        }
    }
    if (!written) reason = system_reason();
    // A failed close can still lose buffered bytes, so it counts as a failure.
    if (std::fclose(raw) != 0 && written) {
        reason = system_reason();
        written = false;
    }
    return written;
}

// Decodes sequence by sequence; the lead byte fixes the length and the
// allowed range of the second byte (which rules out overlong forms,
// surrogates and values above U+10FFFF).
// Runs of ASCII, the common case in source and C text, are skipped eight bytes
// at a time.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII runs are skipped 32 bytes, then 8 bytes, at a time.
        while (text.size() - i >= 32) {
            std::uint64_t words[4];
            std::memcpy(words, text.data() + i, sizeof words);
            if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) break;
            i += 32;
        }
        while (text.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if (word & 0x8080808080808080u) break;
            i += 8;
        }
        if (i == text.size()) break;
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (length > text.size() - i) return false;
        for (std::size_t k = 1; k < length; ++k) {
            unsigned char byte = static_cast<unsigned char>(text[i + k]);
            unsigned char min = k == 1 ? low : 0x80;
            unsigned char max = k == 1 ? high : 0xBF;
            if (byte < min || byte > max) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace vyr::support
