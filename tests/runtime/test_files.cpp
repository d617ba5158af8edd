// Whole-file reading, writing and removal, and line input through a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "boxed_text.h"
#include "child_pipe.h"
#include "rt_io.h"
#include "rt_stdlib.h"
#include "temp_path.h"

namespace {

// The length travels with the bytes, so a NUL inside s stays part of the runtime string. The
// caller releases the result.
rt_string_t str(const std::string& s) {
    return rt_string_from_bytes(s.data(), s.size());
}

// The text of a payload that points to a heap rt_string_t; frees both.
std::string take_payload(VyrResult r) {
    return take_boxed_text(r.data.ptr_val);
}

TEST(RtFiles, WriteThenReadKeepsEveryByte) {
    struct Case {
        const char* name;
        // Kept as std::string with an explicit size because the text may hold a NUL. The mixed
        // case is 8 + 2 + 4 + 1 + 3 + 1 = 19 bytes; read as a C string it would end after 14.
        std::string content;
    } cases[] = {
        {"crlf", std::string("\r\n", 2)},
        {"mixed", std::string("line one\r\nline\0two\n", 19)},
        {"empty", std::string()},
        {"large", std::string(200000, 'x') + "end"},
    };
    for (const Case& c : cases) {
        rt_string_t path = str(temp_path(c.name));
        rt_string_t content = str(c.content);
        VyrResult w = write_string(path, content);
        EXPECT_EQ(w.tag, RESULT_OK) << c.name;
        // A successful write carries no payload, so there is nothing to free.
        EXPECT_EQ(w.data.ptr_val, nullptr);
        VyrResult r = read_to_string(path);
        ASSERT_EQ(r.tag, RESULT_OK) << c.name;
        rt_string_t* got = (rt_string_t*)r.data.ptr_val;
        // These checks must come before take_payload, which frees the string. The terminator sits
        // at data[length], outside the counted length, and is there for an empty file too.
        EXPECT_EQ(got->length, (int64_t)c.content.size()) << c.name;
        EXPECT_EQ(got->ref_count, 1);
        EXPECT_EQ(got->data[got->length], '\0');
        EXPECT_EQ(take_payload(r), c.content) << c.name;
        EXPECT_EQ(remove_file(path).tag, RESULT_OK);
        rt_string_release(&path);
        rt_string_release(&content);
    }
}

TEST(RtFiles, ReadErrorsCarryAMessage) {
    rt_string_t missing = str(temp_path("does_not_exist"));
    rt_string_t none = {nullptr, 0, 1};
    // The path goes on after a NUL. A C file call would stop there and act on the file "a"
    // instead, so the whole path has to be refused.
    rt_string_t with_nul = str(temp_path("a") + std::string("\0b", 2));
    struct Case {
        rt_string_t path;
        const char* message;
    } cases[] = {{missing, "Cannot open file"},
                 {none, "Invalid file path"},
                 {with_nul, "Invalid file path"}};
    // The table holds plain copies of the string structs, sharing their text, so each string is
    // released once, through its own variable, after the loop. The one with null data has nothing
    // to release.
    for (const Case& c : cases) {
        VyrResult r = read_to_string(c.path);
        EXPECT_EQ(r.tag, RESULT_ERR);
        EXPECT_EQ(take_payload(r), c.message);
    }
    rt_string_release(&missing);
    rt_string_release(&with_nul);
}

// Files whose size cannot be asked in advance (they report 0) are still read to their end.
TEST(RtFiles, ReadsToEndWhenTheSizeIsUnknown) {
    std::ifstream probe("/proc/self/status");
    if (!probe) GTEST_SKIP() << "needs /proc/self/status, a file that reports size 0";
    rt_string_t path = str("/proc/self/status");
    VyrResult r = read_to_string(path);
    ASSERT_EQ(r.tag, RESULT_OK);
    // Only the start is compared, because the process name that follows it varies.
    EXPECT_EQ(take_payload(r).substr(0, 5), "Name:");
    rt_string_release(&path);
}

TEST(RtFiles, RemoveTwice) {
    rt_string_t path = str(temp_path("remove_twice"));
    rt_string_t content = str("x");
    ASSERT_EQ(write_string(path, content).tag, RESULT_OK);
    EXPECT_EQ(remove_file(path).tag, RESULT_OK);
    VyrResult again = remove_file(path);
    EXPECT_EQ(again.tag, RESULT_ERR);
    EXPECT_EQ(take_payload(again), "No such file or directory");
    rt_string_release(&path);
    rt_string_release(&content);
}

TEST(RtFiles, WriteFailuresAreErrors) {
    rt_string_t content = str("data");
    // The folder in the middle of this path does not exist, so the file cannot be created.
    rt_string_t no_dir = str(temp_path("no_such_dir/file.txt"));
    rt_string_t none = {nullptr, 0, 1};
    // Each failure carries the system's reason, which a program can print.
    struct Case {
        // The calls run while the table is being built; the loop only checks the results and frees
        // their messages.
        VyrResult r;
        const char* reason;
    } cases[] = {{write_string(no_dir, content), "No such file or directory"},
                 {write_string(none, content), "Invalid file path"},
                 {remove_file(none), "Invalid file path"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.tag, RESULT_ERR);
        EXPECT_EQ(take_payload(c.r), c.reason);
    }
    rt_string_release(&no_dir);
    rt_string_release(&content);
}

TEST(RtFiles, ShortWriteIsAnError) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full, a POSIX device on which every write fails";
#endif
    std::ifstream probe("/dev/full");
    if (!probe) GTEST_SKIP() << "needs /dev/full, a device on which every write fails";
    rt_string_t path = str("/dev/full");
    // With buffered output, a text this short may reach the device only at the flush or close, so
    // an error reported there has to count as a failed write as well.
    rt_string_t content = str("anything at all");
    VyrResult r = write_string(path, content);
    EXPECT_EQ(r.tag, RESULT_ERR);
    EXPECT_EQ(take_payload(r), "No space left on device");
    rt_string_release(&path);
    rt_string_release(&content);
}

TEST(RtReadStdin, RejectsMissingBuffer) {
    char buf[4];
    // A null buffer and a size of zero or less all give 0. A call that went on to read would take
    // input from the test process's own stdin.
    EXPECT_EQ(rt_read_stdin(nullptr, 4), 0);
    EXPECT_EQ(rt_read_stdin(buf, 0), 0);
    EXPECT_EQ(rt_read_stdin(buf, -5), 0);
}

TEST(RtReadStdin, ReadsLinesThroughAPipe) {
    std::string out = temp_path("stdin_lines.txt");
    std::string long_line(70, 'z');
    std::string input = "abc\n\nxy\r\n" + long_line + "\nlast";
    ASSERT_EQ(run_child_writing("echo-lines " + out, input), 0);
    // Binary mode keeps a carriage return in the child's output visible to the comparison.
    std::ifstream f(out, std::ios::binary);
    std::stringstream got;
    got << f.rdbuf();
    // The 70-byte line arrives as 63 bytes (the buffer holds 64 with its terminator), then 7.
#ifdef _WIN32
    const std::string crlf_line = "2:xy|";  // the C library's text mode drops the carriage return
#else
    const std::string crlf_line = "3:xy\r|";
#endif
    // Each read shows up as its length, a colon, the text and a bar. An empty line gives length 0,
    // and so does a read at the end of input, so the length alone does not tell them apart. The
    // last line counts even without a newline.
    std::string want = "3:abc|0:|" + crlf_line + "63:" + long_line.substr(0, 63) +
                       "|7:" + long_line.substr(0, 7) + "|4:last|0:|0:|";
    EXPECT_EQ(got.str(), want);
    std::remove(out.c_str());
}

}  // namespace
