// What the window tests do to a window from outside, as a user and the screen would: synthetic
// pointer input, the close box, reading the caption and capturing what is shown. Implemented
// once with the X server's own means (window_driver_x11.cpp) and once with Windows messages
// and GDI (window_driver_win32.cpp); the build picks one.
#ifndef VYR_TESTS_RUNTIME_WINDOW_DRIVER_H
#define VYR_TESTS_RUNTIME_WINDOW_DRIVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "rt_ui.h"

namespace window_driver {

// "x11" or "win32": names the pictures the tests keep.
const char* system_name();

// True once the window is shown and can take input.
bool ready(VyrWindow* win);

// Moves the pointer to client (x, y) and presses or releases the left button there.
void press(VyrWindow* win, int x, int y);
void release(VyrWindow* win, int x, int y);

// Asks the window to close, as its close box does.
void request_close(VyrWindow* win);

// The window's caption as the system holds it.
std::string title(VyrWindow* win);

// The w x h pixels the window shows from its client origin, as bytes blue, green, red, unused
// (empty when they cannot be read).
std::vector<uint8_t> capture(VyrWindow* win, int w, int h);

}  // namespace window_driver

#endif  // VYR_TESTS_RUNTIME_WINDOW_DRIVER_H
