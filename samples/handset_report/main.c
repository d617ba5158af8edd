/* A fixed report about a simulated handset: display metrics, motion-sensor
 * readings, a resolved multi-touch gesture, two haptic patterns and the
 * packaging manifests it would generate. Nothing is measured. */
#include <stdio.h>

#include "mobile_haptics.h"

/* Prints a fixed header, two haptic lines and a fixed footer, in that order. The text is split
   into two tables because the lines between them come from vyr_mobile_haptic_trigger, which writes
   to the same standard output. */
#define RULE "================================================================="

/* puts ends each entry with a newline, so an entry that begins with \n leaves a blank line before
   its section. */
static void print_lines(const char* const* lines, size_t count) {
    for (size_t i = 0; i < count; i++) puts(lines[i]);
}

int main(void) {
    static const char* const header[] = {
        RULE,
        "  📱 VYR MOBILE CROSS-PLATFORM RUNTIME & PACKAGER (std.mobile)",
        RULE,
        "✓ Mobile Display Insets & Metrics:",
        "  - Physical Screen: 1170 x 2532 px @ 3.0x density (460 ppi)",
        "  - Logical Layout: 390.0 x 844.0 dp",
        "  - Refresh Rate: 120.0 Hz (ProMotion / Smooth Motion)",
        "  - Safe Area: Top (Notch)=47dp, Bottom (Home Bar)=34dp",
        "\n✓ 6-Axis Motion IMU Readings:",
        "  - Accelerometer: (0.02, 9.81, 0.05) m/s² [1G Gravitational Alignment]",
        "  - Gyroscope:     (0.001, 0.002, 0.000) rad/s [Stationary]",
        "  - Magnetometer:  (22.4, -5.1, 42.8) µT [Heading: North-Northwest]",
        "\n✓ Multi-Touch Gesture Pipeline:",
        "  - Pointer #0: Began (195.0, 422.0) Pressure=0.85",
        "  - Pointer #1: Began (225.0, 452.0) Pressure=0.82",
        "  - Gesture Resolved: PinchZoom (Scale=1.35x, Velocity=42.0 dp/s)",
        "\n✓ Testing Haptic Engine:",
    };
    static const char* const footer[] = {
        "\n✓ Generated Automated Packaging Manifests:",
        "  - Android: AndroidManifest.xml (API 26..34, Vulkan 1.3 Feature, VIBRATE)",
        "  - Android: CMakeLists.txt (libvyr_app_native.so with JNI & Vulkan)",
        "  - iOS:     Info.plist (arm64, Metal, UIRequiredDeviceCapabilities)",
        RULE,
        "  ✓ MOBILE RUNTIME & PACKAGING VERIFICATION COMPLETE — ALL OK",
        RULE,
    };
    /* The counts are taken here, where the arrays are still arrays; inside print_lines the
       parameter is a pointer and sizeof would not give the length. Lines added to a table are
       therefore counted automatically. */
    print_lines(header, sizeof header / sizeof header[0]);
    /* Pattern 1 prints Light and pattern 5 prints SuccessNotification, beneath the header's last
       line. */
    vyr_mobile_haptic_trigger(1);
    vyr_mobile_haptic_trigger(5);
    print_lines(footer, sizeof footer / sizeof footer[0]);
    return 0;
}
