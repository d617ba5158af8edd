// Fingerprints, built-in module names and the cache's file names.
#include "driver/build_cache.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "driver/native_text.h"
#include "driver/process.h"
#include "support/text_file.h"

namespace vyr::driver {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 16> kBuiltinModules = {
    "io",   "fs",   "db",    "env",   "vec",    "map",     "math",        "json",
    "http", "core", "arena", "async", "string", "process", "concurrency", "collections"};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string hex16(std::uint64_t value) {
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(value));
    return text.data();
}

std::string cache_file(const std::string& name) {
    return text_from_path(fs::path(kCacheDirectory) / path_from_text(name));
}

// Module names are dotted identifiers, so the result is one plain file name.
std::string module_file_part(const std::string& module_name) {
    std::string part = module_name;
    for (char& c : part) {
        if (c == '.') c = '_';
    }
    return part;
}

// b0 * 31^7 + b1 * 31^6 + ... + b7 for the eight bytes b0..b7 of `word`
// (b0 its lowest byte), folded in three steps: neighbouring bytes into
// 16-bit lanes (b * 31 + b' < 2^16), neighbouring lanes into 32-bit lanes
// (l * 31^2 + l' < 2^32), then the two halves (below 2^64). No lane
// overflows into the next, so the sum is exact.
std::uint64_t fold_word(std::uint64_t word) {
    const std::uint64_t pairs =
        (word & 0x00ff00ff00ff00ffu) * 31 + ((word >> 8) & 0x00ff00ff00ff00ffu);
    const std::uint64_t quads =
        (pairs & 0x0000ffff0000ffffu) * (31 * 31) + ((pairs >> 16) & 0x0000ffff0000ffffu);
    return (quads & 0xffffffffu) * (31 * 31 * 31 * 31) + (quads >> 32);
}

// h * 31 + b for every byte b, in order. Eight bytes at a time the same sum
// is h * 31^8 + b0 * 31^7 + ... + b7 (fold_word); the value is the same as
// one byte at a time.
std::uint64_t fold_bytes(std::uint64_t h, const unsigned char* bytes, std::size_t size) {
    constexpr std::uint64_t power8 = 31ull * 31 * 31 * 31 * 31 * 31 * 31 * 31;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, bytes + i, sizeof word);
        } else {
            word = 0;
            for (std::size_t k = 0; k < 8; ++k) word |= std::uint64_t{bytes[i + k]} << (8 * k);
        }
        h = h * power8 + fold_word(word);
    }
    for (; i < size; ++i) h = h * 31 + bytes[i];
    return h;
}

}  // namespace

// Every byte counts, so an edit anywhere in a file changes its fingerprint.
std::string fingerprint_text(std::string_view text) {
    return hex16(
        fold_bytes(text.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

std::string fingerprint_file(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(support::open_file(path, "rb"));
    if (!file) return {};
    std::error_code error;
    std::uintmax_t size = fs::file_size(path_from_text(path), error);
    if (error) return {};
    std::uint64_t h = size;
    std::array<unsigned char, 8192> buffer;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        h = fold_bytes(h, buffer.data(), got);
    }
    return hex16(h);
}

std::string toolchain_identity() {
    std::optional<std::string> executable = own_executable_path();
    if (!executable) return {};
    fs::path path = path_from_text(*executable);
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    if (error) return {};
    fs::file_time_type written = fs::last_write_time(path, error);
    if (error) return {};
    return std::to_string(size) + " " + std::to_string(written.time_since_epoch().count());
}

bool is_builtin_module(const std::string& name) {
    std::string_view bare = name;
    if (bare.starts_with("std.")) bare.remove_prefix(4);
    for (std::string_view builtin : kBuiltinModules) {
        if (bare == builtin) return true;
    }
    return false;
}

CachePaths cache_paths(const std::string& source_path) {
    CachePaths paths;
    paths.stem = text_from_path(path_from_text(source_path).stem());
    paths.main_c = paths.stem + ".c";
    paths.main_hash = cache_file(paths.stem + ".hash");
    return paths;
}

std::string module_c_file(const std::string& module_name) {
    return cache_file(module_file_part(module_name) + ".c");
}

std::string module_marker_file(const std::string& module_name) {
    return cache_file(module_file_part(module_name) + ".hash");
}

std::string module_marker(const std::string& module_fingerprint,
                          const std::string& program_fingerprint) {
    return module_fingerprint + "\n" + program_fingerprint;
}

}  // namespace vyr::driver
