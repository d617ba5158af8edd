// window_driver's platform half on Win32 (run under Wine): the program is a child process,
// input comes through SendInput, the picture is copied from the window's client area, and
// closing is WM_CLOSE, as the close button sends it.
#include <windows.h>

#include <string>

#include "samples/window/window_driver.h"

namespace window_driver {
namespace {

// Filled by start; wait and kill work on its process handle, and find_window compares window
// owners with its process id.
PROCESS_INFORMATION process{};
HWND window = nullptr;
bool started = false;

// Carries the wanted title and process into the EnumWindows callback and the match back out. The
// title is only borrowed, which is enough because EnumWindows returns after the last callback.
struct Search {
    const std::string* title;
    DWORD pid;
    HWND found;
};

BOOL CALLBACK visit(HWND hwnd, LPARAM data) {
    Search* s = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Returning TRUE goes on to the next window. The process check keeps out another program's
    // window that happens to have a matching title.
    if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
    char text[512];
    int n = GetWindowTextA(hwnd, text, sizeof text);
    if (n > 0 && std::string(text, size_t(n)).find(*s->title) != std::string::npos) {
        s->found = hwnd;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

// One command line from the arguments, each quoted.
std::string command_line(char** argv) {
    std::string line;
    for (char** a = argv; *a != nullptr; a++) {
        if (!line.empty()) line += ' ';
        line += '"';
        for (const char* c = *a; *c; c++) {
            // A quote inside an argument is escaped so that it does not end the quoted part: say
            // "hi" becomes "say \"hi\"".
            if (*c == '"') line += '\\';
            line += *c;
        }
        line += '"';
    }
    return line;
}

void send_mouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

}  // namespace

bool start(char** argv) {
    std::string line = command_line(argv);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // With no application name given, the program is taken from the first quoted item of the line.
    // TRUE lets the child inherit the driver's inheritable handles.
    started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process) != 0;
    return started;
}

bool find_window(const std::string& title, long timeout_ms) {
    // Counts only the sleeps, so 30000 means 3000 rounds and somewhat more real time.
    for (long waited = 0; waited < timeout_ms; waited += 10) {
        Search s{&title, process.dwProcessId, nullptr};
        EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
        if (s.found != nullptr) {
            window = s.found;
            SetForegroundWindow(window);
            return true;
        }
        if (wait(0) >= 0) return false;
        Sleep(10);
    }
    return false;
}

void move(long x, long y) {
    POINT p{LONG(x), LONG(y)};
    // SetCursorPos takes screen coordinates: with the client area's corner at (100, 50), the point
    // (10, 20) becomes (110, 70).
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
}

void button(bool down) {
    send_mouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
}

// The window's contents are read through the program's own window surface, which a suspended
// program may hold locked: the program keeps running while its picture is taken.
void pause(bool) {}

bool capture(int& width, int& height, std::vector<uint8_t>& pixels) {
    RECT r;
    if (!GetClientRect(window, &r)) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so the first row in memory is the top row of
    // the picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so the whole picture can be copied as one block
    // of width * height * 4 bytes.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != 0;
        // GDI may batch drawing calls; the flush completes the copy before the bits are read
        // directly.
        GdiFlush();
        if (ok) {
            const uint8_t* p = static_cast<const uint8_t*>(bits);
            pixels.assign(p, p + size_t(width) * size_t(height) * 4);
        }
        // A bitmap must not be deleted while selected into a device context, so the old object
        // goes back first. The pixels were copied out before, as the bits go with the bitmap.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return ok;
}

void close() {
    // Posting returns at once; the program's end is awaited separately through wait.
    PostMessageA(window, WM_CLOSE, 0, 0);
}

int wait(long timeout_ms) {
    if (!started) return -1;
    if (WaitForSingleObject(process.hProcess, DWORD(timeout_ms)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return int(code);
}

void kill() {
    if (started && wait(0) < 0) {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess does not wait for the process to be gone, so up to a second is allowed
        // for that.
        WaitForSingleObject(process.hProcess, 1000);
    }
}

}  // namespace window_driver
