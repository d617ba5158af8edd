// The assertions: holding ones return, a failing one reports its values on standard error
// and ends the program with exit code 1, after what the program printed before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "child_pipe.h"

namespace {

// The child's output with Windows line ends made plain.
std::string without_cr(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

TEST(RtAssert, FailureReportsTheValuesAndExitsWithOne) {
    struct Case {
        const char* which;
        const char* message;
    } cases[] = {
        {"eq_int", "assertion failed: 1 == 2"},
        {"eq_float", "assertion failed: 0.30000000000000004 == 0.3"},
        {"eq_bool", "assertion failed: true == false"},
        {"eq_char", "assertion failed: 'a' == 'b'"},
        {"eq_string", "assertion failed: \"abc\" == \"x\""},
        {"true", "assertion failed: expected true, got false"},
        {"false", "assertion failed: expected false, got true"},
        {"near", "assertion failed: 1.5 is not within 0.01 of 1.6"},
        {"null", "assertion failed: expected null, got a pointer"},
        {"some", "assertion failed: expected Some, got None"},
        {"ok", "assertion failed: expected Ok, got Err"},
        {"err", "assertion failed: expected Err, got Ok"},
        {"contains", "assertion failed: \"abc\" does not contain \"x\""},
        {"len", "assertion failed: length 3, expected 2"},
    };
    for (const Case& c : cases) {
        std::string out;
        // Standard error joins the pipe after standard output, so the order shows too.
        int code = run_child_reading(std::string("assert ") + c.which + " 2>&1", &out);
        EXPECT_EQ(code, 1) << c.which;
        EXPECT_EQ(without_cr(out), std::string("held\n") + c.message + "\n") << c.which;
    }
}

TEST(RtAssert, HoldingAssertionsReturn) {
    std::string out;
    EXPECT_EQ(run_child_reading("assert none 2>&1", &out), 0);
    EXPECT_EQ(without_cr(out), "held\n");
}

}  // namespace
