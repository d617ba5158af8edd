// The platform half of window_driver: one program started under the driver's control, its
// top-level window, synthetic pointer input and a picture of the window's client area.
// Implemented once with Xlib and XTest (window_driver_x11.cpp) and once with Win32
// (window_driver_win32.cpp, run under Wine).
#ifndef VYR_TESTS_WINDOW_DRIVER_H
#define VYR_TESTS_WINDOW_DRIVER_H

#include <cstdint>
#include <string>
#include <vector>

namespace window_driver {

// Starts argv[0] with the arguments that follow (NULL-terminated); its standard output and
// error are the driver's. False when it cannot be started.
bool start(char** argv);

// Waits up to timeout_ms for a visible top-level window whose title holds the text; false
// when none shows or the program ends first.
bool find_window(const std::string& title, long timeout_ms);

// Moves the pointer to (x, y) of the window's client area.
void move(long x, long y);

// Presses or releases the left button where the pointer is.
void button(bool down);

// Stops or resumes the program (while a picture is taken with the button held).
void pause(bool stopped);

// The client area as width x height pixels, bytes blue, green, red, unused; false on failure.
bool capture(int& width, int& height, std::vector<uint8_t>& pixels);

// Asks the window to close, as its close button does.
void close();

// The program's exit code once it ends within timeout_ms, else -1.
int wait(long timeout_ms);

// Ends the program at once.
void kill();

}  // namespace window_driver

#endif  // VYR_TESTS_WINDOW_DRIVER_H
