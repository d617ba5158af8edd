// Sleeping, the clipboard, notifications, the environment and the digest texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "boxed_text.h"
#include "rt_stdlib.h"

extern "C" {
#include "platform/vyr_sys.h"
}

namespace {

// Only a lower bound is checked: 45 ms for a 50 ms request, which leaves 5 ms for coarse timers.
// The zero and negative sleeps just have to return.
TEST(RtSystem, SleepWaitsAtLeastTheTime) {
    auto start = std::chrono::steady_clock::now();
    rt_sleep(50);
    rt_sleep(0);
    rt_sleep(-3);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_GE(ms.count(), 45);
}

TEST(RtSystem, MonotonicClockMeasuresSleepsAndNeverGoesBack) {
    int64_t before = vyr_sys_monotonic_ns();
    int64_t last = before;
    for (int i = 0; i < 1000; ++i) {
        int64_t now = vyr_sys_monotonic_ns();
        // Equal readings pass, since two calls can fall within the same clock tick; only a step
        // backwards fails, and it ends the test at once.
        ASSERT_GE(now, last);
        last = now;
    }
    rt_sleep(30);
    // The span starts before the loop, so it can only be longer than the sleep. 30 ms is
    // 30,000,000 ns; a clock counting microseconds would give about 30,000 and miss the lower
    // bound.
    int64_t elapsed = vyr_sys_monotonic_ns() - before;
    // At least the sleep; well under a minute (a unit slip would be off by 1000).
    EXPECT_GE(elapsed, 29 * 1000000LL);
    EXPECT_LT(elapsed, 60LL * 1000000000LL);
}

TEST(RtSystem, ClipboardRoundTripAndHeapCopies) {
    vyr_clipboard_set_text("copied text");
    vyr_clipboard_set_text(nullptr);  // ignored
    char* a = vyr_clipboard_get_text();
    // Both copies stay allocated until the end. Had the first been freed before this call, the
    // allocator could reuse its address and the pointer comparison would mean nothing.
    char* b = vyr_clipboard_get_text();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);  // every call hands out its own copy
    EXPECT_STREQ(a, b);
    // Under a headless Wine there may be no clipboard; what comes back is still a heap text.
    if (a[0] != '\0') {
        EXPECT_STREQ(a, "copied text");
    }
    free(a);
    free(b);
}

// A null title falls back to "Vyr" and a null body to empty text, which leaves the space after the
// bracket standing before the newline.
TEST(RtSystem, NotificationLine) {
    struct Case {
        const char* title;
        const char* body;
        std::string want;
    } cases[] = {
        {nullptr, nullptr, "\n\xF0\x9F\x94\x94 [SYSTEM NOTIFICATION: Vyr] \n"},
        {"Build", "done", "\n\xF0\x9F\x94\x94 [SYSTEM NOTIFICATION: Build] done\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        vyr_notify_send(c.title, c.body);
        // Text still in the stdio buffer has to reach the captured stream before the capture ends.
        fflush(stdout);
        std::string got = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, c.want);
    }
}

TEST(RtSystem, EnvVar) {
    rt_string_t path = rt_string_from("PATH");
    VyrOption o = rt_env_var(path);
    // Must stop the test on None, because the next lines dereference the payload as a string.
    ASSERT_EQ(o.tag, OPTION_SOME);
    rt_string_t* value = (rt_string_t*)o.data.ptr_val;
    EXPECT_GT(value->length, 0);
    // The payload is a heap box around a string: release the text first, then free the box, as the
    // reverse order would read freed memory.
    rt_string_release(value);
    free(value);
    rt_string_t missing = rt_string_from("VYR_SURELY_NOT_SET_1234");
    EXPECT_EQ(rt_env_var(missing).tag, OPTION_NONE);
    // The explicit length of 6 keeps the NUL and the X in the name. A lookup that stopped at the
    // NUL would find PATH and return Some.
    rt_string_t with_nul = rt_string_from_bytes("PATH\0X", 6);
    EXPECT_EQ(rt_env_var(with_nul).tag, OPTION_NONE);
    for (rt_string_t* s : {&path, &missing, &with_nul}) rt_string_release(s);
}

// The text of an Option holding a heap string, "<none>" for None; frees it.
std::string take_var(VyrOption o) {
    return o.tag == OPTION_SOME ? take_boxed_text(o.data.ptr_val) : "<none>";
}

TEST(RtSystem, SetAndUnsetVar) {
    // Passing the size keeps embedded NULs, which a plain C string would cut off.
    auto str = [](const std::string& s) { return rt_string_from_bytes(s.data(), s.size()); };
    rt_string_t name = str("VYR_RT_TEST_VAR");
    struct Step {
        std::string name, value;  // value "-" unsets
        const char* result;
        const char* after;  // get_var of VYR_RT_TEST_VAR afterwards
    } steps[] = {
        {"VYR_RT_TEST_VAR", "one", "<ok>", "one"},
        {"VYR_RT_TEST_VAR", "two words=x", "<ok>", "two words=x"},
        {"VYR_RT_TEST_VAR", "-", "<ok>", "<none>"},
        {"VYR_RT_TEST_VAR", "-", "<ok>", "<none>"},  // unsetting a missing one is fine
        {"", "x", "Invalid variable name", "<none>"},
        {"A=B", "x", "Invalid variable name", "<none>"},
        {std::string("VYR_RT_TEST_VAR\0X", 17), "x", "Invalid variable name", "<none>"},
        {"VYR_RT_TEST_VAR", std::string("a\0b", 3), "Invalid variable value", "<none>"},
        {"", "-", "Invalid variable name", "<none>"},
    };
    for (const Step& s : steps) {
        rt_string_t n = str(s.name), v = str(s.value);
        VyrResult r = s.value == "-" ? unset_var(n) : set_var(n, v);
        EXPECT_EQ(take_reason(r), s.result) << s.name << "=" << s.value;
        // Reads the test variable whatever name the step used. If the 17-byte name were cut at its
        // NUL, the call would set this variable to "x" and show up here.
        EXPECT_EQ(take_var(get_var(name)), s.after) << s.name << "=" << s.value;
        rt_string_release(&n);
        rt_string_release(&v);
    }
    rt_string_release(&name);
}

TEST(RtSystem, EpochMsIsTheWallClock) {
    int64_t before = (int64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    int64_t now = epoch_ms();
    EXPECT_GE(now, before - 5);
    EXPECT_LT(now, before + 5000);
    // Unlike the comparisons with the system clock above, this bound is fixed, so the test also
    // needs a machine whose date is set.
    EXPECT_GT(now, INT64_C(1700000000000)) << "a date after November 2023";
}

TEST(RtSystem, DigestTextsAreRealDigests) {
    struct Case {
        std::string data;
        const char* sha256;
        const char* md5;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const Case& c : cases) {
        rt_string_t data = rt_string_from_bytes(c.data.data(), c.data.size());
        rt_string_t sha = sha256_hex(data);
        rt_string_t md5 = md5_hex(data);
        // The text comparison needs a terminating NUL, while the length is checked separately: 32
        // digest bytes give 64 hex digits, and the 16 of MD5 give 32.
        EXPECT_STREQ(sha.data, c.sha256);
        EXPECT_EQ(sha.length, 64);
        EXPECT_STREQ(md5.data, c.md5);
        EXPECT_EQ(md5.length, 32);
        // Both digest calls read the same input and leave it owned here, so it is released once,
        // along with the two results.
        for (rt_string_t* s : {&data, &sha, &md5}) rt_string_release(s);
    }
}

}  // namespace
