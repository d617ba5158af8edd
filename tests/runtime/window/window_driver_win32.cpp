// The window tests' outside hand on Windows: the mouse and the close box arrive as the
// messages the system would post to the window, and the screen is read back from the window's
// device context with GDI.
#include <gtest/gtest.h>

#include <cstdint>

#include "window/window_driver.h"
#include "window/window_test_support.h"

// After GoogleTest, like every system header here.
// clang-format off
#include <windows.h>
// clang-format on

namespace window_driver {
namespace {

HWND hwnd_of(VyrWindow* win) {
    return static_cast<HWND>(win->hwnd);
}

LPARAM position(int x, int y) {
    return LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16);
}

}  // namespace

const char* system_name() {
    return "win32";
}

bool ready(VyrWindow* win) {
    return IsWindowVisible(hwnd_of(win)) != 0;
}

void press(VyrWindow* win, int x, int y) {
    PostMessageA(hwnd_of(win), WM_MOUSEMOVE, 0, position(x, y));
    PostMessageA(hwnd_of(win), WM_LBUTTONDOWN, MK_LBUTTON, position(x, y));
}

void release(VyrWindow* win, int x, int y) {
    PostMessageA(hwnd_of(win), WM_LBUTTONUP, 0, position(x, y));
}

void request_close(VyrWindow* win) {
    PostMessageA(hwnd_of(win), WM_CLOSE, 0, 0);
}

std::string title(VyrWindow* win) {
    char text[256] = {0};
    GetWindowTextA(hwnd_of(win), text, sizeof text);
    return text;
}

std::vector<uint8_t> capture(VyrWindow* win, int w, int h) {
    HDC screen = GetDC(hwnd_of(win));
    if (screen == nullptr) return {};
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint8_t> out;
    if (memory != nullptr && dib != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, dib);
        if (BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY)) {
            GdiFlush();
            const auto* p = static_cast<const uint8_t*>(bits);
            out.assign(p, p + size_t(w) * size_t(h) * 4);
        }
        SelectObject(memory, old);
    }
    if (dib != nullptr) DeleteObject(dib);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(hwnd_of(win), screen);
    return out;
}

namespace {

using window_test::pump_until;

// The window of the class the system knows it by, with exactly the asked client area inside
// its frame, and its messages stored as the record's fields.
TEST(WindowWin32, ClassClientAreaAndMessages) {
    VyrWindow* win = vyr_window_create(640, 360, "messages");
    ASSERT_NE(win, nullptr);
    char name[64] = {0};
    GetClassNameA(hwnd_of(win), name, sizeof name);
    EXPECT_STREQ(name, "VyrMaterialWindowClass");
    RECT client{};
    GetClientRect(hwnd_of(win), &client);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 360);

    // Position words are two signed 16-bit halves: 0xFFFF is -1.
    PostMessageA(hwnd_of(win), WM_MOUSEMOVE, 0, position(-1, -2));
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_y(win) == -2; }));
    EXPECT_EQ(vyr_window_mouse_x(win), -1);
    PostMessageA(hwnd_of(win), WM_MOUSEMOVE, 0, position(0x7FFF, 5));
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_y(win) == 5; }));
    EXPECT_EQ(vyr_window_mouse_x(win), 0x7FFF);

    PostMessageA(hwnd_of(win), WM_KEYDOWN, 'A', 0);
    PostMessageA(hwnd_of(win), WM_KEYDOWN, VK_RETURN, 0);  // replaces the unread 'A'
    vyr_window_poll_events(win);
    ASSERT_TRUE(pump_until(win, [&] { return win->last_key != 0; }));
    EXPECT_EQ(vyr_window_last_key(win), VK_RETURN);
    EXPECT_EQ(vyr_window_last_key(win), 0);

    // The right button and key releases change nothing.
    PostMessageA(hwnd_of(win), WM_RBUTTONDOWN, MK_RBUTTON, position(9, 9));
    PostMessageA(hwnd_of(win), WM_KEYUP, 'A', 0);
    PostMessageA(hwnd_of(win), WM_MOUSEMOVE, 0, position(3, 4));
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_y(win) == 4; }));
    EXPECT_EQ(vyr_window_mouse_down(win), 0);
    EXPECT_EQ(vyr_window_last_key(win), 0);
    vyr_window_destroy(win);
}

}  // namespace
}  // namespace window_driver
