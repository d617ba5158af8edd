/* Haptic patterns of the simulated handset, named by number. */
#include "mobile_haptics.h"

#include <stdio.h>

/* Maps a one-based pattern number to a name and prints it; the table's order therefore fixes the
   numbering. */
static const char* const pattern_names[] = {
    "Light",
    "Medium",
    "Heavy",
    "SelectionChange",
    "SuccessNotification",
    "WarningNotification",
    "ErrorNotification",
};

void vyr_mobile_haptic_trigger(int32_t pattern) {
    const int32_t count = (int32_t)(sizeof pattern_names / sizeof pattern_names[0]);
    /* Pattern 7 reads index 6; 0 and 8 give Light. */
    const char* name = pattern >= 1 && pattern <= count ? pattern_names[pattern - 1] : "Light";
    printf("  [HAPTIC ENGINE] Triggered pattern: %s\n", name);
}
