// The window tests' outside hand on an X server: XTest moves the pointer and presses buttons
// and keys as a user would, the close request is the window manager's WM_DELETE_WINDOW sent
// with XSendEvent, and the screen is read with XGetImage. A connection of its own, so nothing
// passes through the runtime's.
#include <gtest/gtest.h>

#include <cstdint>

#include "window/window_driver.h"
#include "window/window_test_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its declarations.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace window_driver {
namespace {

Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

Window window_of(VyrWindow* win) {
    return Window(uintptr_t(win->hwnd));
}

// Moves the pointer to the client point (x, y) of the window.
void move_to(VyrWindow* win, int x, int y) {
    Display* d = display();
    Window child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(d, window_of(win), DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XFlush(d);
}

void button(VyrWindow* win, int x, int y, bool down) {
    move_to(win, x, y);
    XTestFakeButtonEvent(display(), 1, down ? True : False, CurrentTime);
    XFlush(display());
}

// 8 bits of a channel of an image pixel.
unsigned channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) shift++;
    unsigned long max = mask >> shift;
    return unsigned(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

const char* system_name() {
    return "x11";
}

bool ready(VyrWindow* win) {
    XWindowAttributes attributes;
    return display() != nullptr && XGetWindowAttributes(display(), window_of(win), &attributes) &&
           attributes.map_state == IsViewable;
}

void press(VyrWindow* win, int x, int y) {
    button(win, x, y, true);
}

void release(VyrWindow* win, int x, int y) {
    button(win, x, y, false);
}

void request_close(VyrWindow* win) {
    Display* d = display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_of(win);
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window_of(win), False, NoEventMask, &event);
    XFlush(d);
}

std::string title(VyrWindow* win) {
    char* name = nullptr;
    std::string result;
    XSync(display(), False);
    if (XFetchName(display(), window_of(win), &name) && name != nullptr) {
        result = name;
        XFree(name);
    }
    return result;
}

std::vector<uint8_t> capture(VyrWindow* win, int w, int h) {
    Display* d = display();
    XSync(d, False);
    XImage* image =
        XGetImage(d, window_of(win), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* p = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(channel(pixel, image->blue_mask));
            p[1] = uint8_t(channel(pixel, image->green_mask));
            p[2] = uint8_t(channel(pixel, image->red_mask));
        }
    }
    XDestroyImage(image);
    return out;
}

namespace {

using window_test::pump_until;

// Keys reach the program as the Windows virtual-key code of the key pressed: letters by their
// capital, the keypad apart from the main digits, punctuation by its key.
TEST(WindowX11, KeySymbolsArriveAsVirtualKeyCodes) {
    VyrWindow* win = vyr_window_create(320, 240, "keys");
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(pump_until(win, [&] { return ready(win); }));
    Display* d = display();
    move_to(win, 50, 50);
    XSetInputFocus(d, window_of(win), RevertToParent, CurrentTime);
    struct Case {
        KeySym sym;
        int32_t vk;
    } cases[] = {
        {XK_a, 0x41},         {XK_z, 0x5A},      {XK_0, 0x30},         {XK_9, 0x39},
        {XK_Return, 0x0D},    {XK_Escape, 0x1B}, {XK_BackSpace, 0x08}, {XK_space, 0x20},
        {XK_Left, 0x25},      {XK_Down, 0x28},   {XK_F1, 0x70},        {XK_F12, 0x7B},
        {XK_KP_Add, 0x6B},    {XK_minus, 0xBD},  {XK_period, 0xBE},    {XK_Shift_L, 0x10},
        {XK_KP_Divide, 0x6F}, {XK_Delete, 0x2E},
    };
    for (const Case& c : cases) {
        KeyCode code = XKeysymToKeycode(d, c.sym);
        ASSERT_NE(code, 0) << "no key for " << XKeysymToString(c.sym);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        int32_t key = 0;
        ASSERT_TRUE(pump_until(win, [&] { return (key = vyr_window_last_key(win)) != 0; }))
            << XKeysymToString(c.sym);
        EXPECT_EQ(key, c.vk) << XKeysymToString(c.sym);
    }
    vyr_window_destroy(win);
}

// A drag that leaves the window: the server still reports the motion and the release (the
// pointer is grabbed while the button is down), but a window without capture never sees
// them, so the button stays down and the position stays where it left.
TEST(WindowX11, PointerEventsOutsideTheWindowAreIgnored) {
    VyrWindow* win = vyr_window_create(320, 240, "drag");
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(pump_until(win, [&] { return ready(win); }));
    press(win, 300, 200);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_down(win) == 1; }));
    move_to(win, 310, 230);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_x(win) == 310; }));
    release(win, 400, 300);  // outside, right and below
    // Once a later event inside has arrived, the earlier ones outside have been handled.
    move_to(win, 10, 10);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_x(win) == 10; }));
    EXPECT_EQ(vyr_window_mouse_down(win), 1);
    press(win, 10, 10);
    release(win, 20, 20);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_down(win) == 0; }));
    EXPECT_EQ(vyr_window_mouse_y(win), 20);
    vyr_window_destroy(win);
}

// A window closed by the window manager and then used: every request on it fails at the
// server, and the process goes on.
TEST(WindowX11, AClosedWindowNeverEndsTheProcess) {
    VyrWindow* win = vyr_window_create(200, 100, "closed");
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(pump_until(win, [&] { return ready(win); }));
    XDestroyWindow(display(), window_of(win));  // from outside, as a killed client's would be
    XSync(display(), False);
    vyr_window_swap_buffers(win);
    vyr_window_set_title(win, "still here");
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_should_close(win) == 1; }));
    vyr_window_swap_buffers(win);
    vyr_window_destroy(win);
    // The runtime's connection still works: a new window opens.
    VyrWindow* next = vyr_window_create(200, 100, "next");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(pump_until(next, [&] { return ready(next); }));
    vyr_window_destroy(next);
}

}  // namespace
}  // namespace window_driver
