// Waiting on a window through its own polling loop, and reading captured pixels.
#ifndef VYR_TESTS_RUNTIME_WINDOW_TEST_SUPPORT_H
#define VYR_TESTS_RUNTIME_WINDOW_TEST_SUPPORT_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "rt_ui.h"

namespace window_test {

// Pumps the window's events until done() holds; false when it still does not after the
// timeout (the display server answers in milliseconds, a loaded machine in a few seconds).
inline bool pump_until(VyrWindow* win, const std::function<bool()>& done, int timeout_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        vyr_window_poll_events(win);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The pixel (x, y) of w-wide blue, green, red, unused bytes as 0xRRGGBB.
inline uint32_t rgb_at(const std::vector<uint8_t>& bgrx, int w, int x, int y) {
    const uint8_t* p = bgrx.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace window_test

#endif  // VYR_TESTS_RUNTIME_WINDOW_TEST_SUPPORT_H
