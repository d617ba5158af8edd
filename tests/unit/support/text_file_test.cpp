// Whole-file reading with a byte limit, and the UTF-8 check over texts long
// enough for its word-at-a-time skipping of ASCII: a bad or good sequence is
// found wherever it sits relative to the 8- and 32-byte steps.
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vyr::support {
namespace {

TEST(IsValidUtf8, FindsASequenceAtEveryOffset) {
    struct Case {
        const char* sequence;
        bool valid;
    };
    const Case cases[] = {
        {"\xC3\xA9", true},      // é
        {"\xE2\x82\xAC", true},  // €
        {"\xF0\x9F\x98\x80", true},
        {"\xFF", false},          // never a lead byte
        {"\x80", false},          // a stray continuation byte
        {"\xC3", false},          // cut off before the next ASCII byte
        {"\xE0\x80\x80", false},  // overlong
        {"\xED\xA0\x80", false},  // a surrogate
    };
    for (const std::size_t offset : {0, 7, 8, 31, 32, 33, 63, 64, 100}) {
        for (const Case& c : cases) {
            const std::string text = std::string(offset, 'a') + c.sequence + std::string(40, 'b');
            EXPECT_EQ(is_valid_utf8(text), c.valid) << offset << " " << c.sequence;
        }
    }
}

TEST(IsValidUtf8, PlainAsciiOfAnyLengthAndACutOffEnd) {
    for (const std::size_t length : {0, 1, 8, 31, 32, 33, 95, 96, 97}) {
        EXPECT_TRUE(is_valid_utf8(std::string(length, 'x'))) << length;
        EXPECT_FALSE(is_valid_utf8(std::string(length, 'x') + "\xE2\x82")) << length;
    }
}

}  // namespace
}  // namespace vyr::support

// A limit on the bytes read: a file of exactly the limit is read, one byte
// more is refused with a reason naming the limit, and a device that never
// ends is refused after at most the limit, not read until memory runs out.
TEST(ReadFile, StopsAtTheLimit) {
    const std::filesystem::path dir = std::filesystem::path(VYR_BINARY_DIR) / "test-scratch";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "read_limit.txt").string();
    std::string reason, contents;
    ASSERT_TRUE(vyr::support::write_file(path, std::string(20000, 'a'), reason));
    EXPECT_TRUE(vyr::support::read_file(path, contents, reason, 20000));
    EXPECT_EQ(contents.size(), 20000u);
    EXPECT_FALSE(vyr::support::read_file(path, contents, reason, 19999));
    EXPECT_EQ(reason, "the file is larger than 19999 bytes");
    EXPECT_EQ(vyr::support::too_large_reason(std::size_t{256} << 20),
              "the file is larger than 256 MiB");
    if (std::filesystem::exists("/dev/zero")) {
        EXPECT_FALSE(vyr::support::read_file("/dev/zero", contents, reason, 1 << 20));
        EXPECT_LE(contents.size(), std::size_t{1} << 20);
    }
}
