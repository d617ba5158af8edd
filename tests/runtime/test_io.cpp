// Console writers: exact output, and the caller's string survives printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "rt_io.h"

namespace {

std::string stdout_of(const std::function<void()>& write) {
    testing::internal::CaptureStdout();
    write();
    // Text still in stdio's buffer would miss the capture, which ends on the next line.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(RtIo, WritersProduceExactText) {
    // The explicit length carries the text past its NUL, so a writer that stopped there would
    // print only "a".
    rt_string_t s = rt_string_from_bytes("a\0b", 3);
    // The print_int value is -(2^53 + 1), which a double cannot hold: a detour through one would
    // end in 2, not 3.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string want;
    } cases[] = {
        {"println", [&] { rt_println(s); }, std::string("a\0b\n", 4)},
        {"print", [&] { rt_print(s); }, std::string("a\0b", 3)},
        {"print_int", [] { rt_print_int(-9007199254740993LL); }, "-9007199254740993"},
        {"print_float", [] { rt_print_float(2.5); }, "2.500000"},
    };
    for (const Case& c : cases) EXPECT_EQ(stdout_of(c.write), c.want) << c.name;
    // The println and print cases hold s by reference, so it has to outlive the loop.
    rt_string_release(&s);
}

TEST(RtIo, PrintingLeavesTheCallersString) {
    rt_string_t s = rt_string_from("kept");
    char* text = s.data;
    // The returned text is dropped; this test checks only what printing does to s.
    stdout_of([&] {
        rt_println(s);
        rt_print(s);
    });
    testing::internal::CaptureStderr();
    rt_eprintln(s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kept\n");
    // Still the caller's: same text, same count, and one release frees it.
    EXPECT_EQ(s.data, text);
    EXPECT_EQ(s.ref_count, 1);
    EXPECT_STREQ(s.data, "kept");
    rt_string_release(&s);
    EXPECT_EQ(s.data, nullptr);
}

}  // namespace
