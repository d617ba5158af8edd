// The handset's haptic engine names a pattern by number; unknown numbers play Light.
#include <gtest/gtest.h>

#include <string>

#include "mobile_haptics.h"

// Triggers each pattern and compares the captured standard output with one exact line. The rows
// after 7 test the fallback just outside the range 1 to 7 and at the lowest int32_t.
TEST(HandsetHaptics, NamesPatternsByNumberAndFallsBackToLight) {
    const struct {
        int32_t pattern;
        const char* name;
    } cases[] = {
        {1, "Light"},
        {2, "Medium"},
        {3, "Heavy"},
        {4, "SelectionChange"},
        {5, "SuccessNotification"},
        {6, "WarningNotification"},
        {7, "ErrorNotification"},
        {0, "Light"},
        {8, "Light"},
        {-1, "Light"},
        {INT32_MIN, "Light"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        vyr_mobile_haptic_trigger(c.pattern);
        // Empties C's output buffer while capture is still on; text left there could miss the
        // comparison.
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("  [HAPTIC ENGINE] Triggered pattern: ") + c.name + "\n")
            << "pattern " << c.pattern;
    }
}
