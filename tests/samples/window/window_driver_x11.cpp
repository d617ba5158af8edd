// window_driver's platform half on X11: the program is a child process, input comes through
// XTest, the picture from XGetImage, closing is the window manager's WM_DELETE_WINDOW.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "samples/window/window_driver.h"

namespace window_driver {
namespace {

Display* display = nullptr;
Window window = 0;
pid_t child = -1;
// Stays -1 until wait has collected the child's status, then keeps the result for later calls.
int exit_code = -1;

void sleep_ms(long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string title_of(Window w) {
    Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string name;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of the title are read. The property
    // is preferred to the older name fetched below, which serves when this one is absent or empty.
    if (XGetWindowProperty(display, w, net_name, 0, 1024, False, utf8, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr) {
        name.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    char* plain = nullptr;
    if (name.empty() && XFetchName(display, w, &plain) && plain != nullptr) {
        name = plain;
        XFree(plain);
    }
    return name;
}

// The first viewable window below top (depth first) whose title holds the text.
Window search(Window top, const std::string& text) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; i++) {
        XWindowAttributes a;
        // A child that is not viewable is skipped with its whole subtree, since nothing below it
        // can be viewable either.
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        // The child's own title is tested before its descendants. The descent is needed because a
        // window manager may place the program's window inside a frame of its own.
        found = title_of(children[i]).find(text) != std::string::npos ? children[i]
                                                                      : search(children[i], text);
    }
    if (children) XFree(children);
    return found;
}

// A window that goes away between two requests is no failure of the driver: the request
// that met it fails on its own.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

bool start(char** argv) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    // Xlib's default handler ends the process on a protocol error, which would take the driver
    // down when a window vanishes during the search.
    XSetErrorHandler(ignore_error);
    child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // execvp returns only on failure. The child then leaves through _exit, which does not
        // flush stdio buffers copied from the driver, and wait reports 127.
        execvp(argv[0], argv);
        std::perror("exec");
        _exit(127);
    }
    return true;
}

bool find_window(const std::string& title, long timeout_ms) {
    for (long waited = 0; waited < timeout_ms; waited += 5) {
        window = search(DefaultRootWindow(display), title);
        if (window != 0) return true;
        if (wait(0) >= 0) return false;
        sleep_ms(5);
    }
    return false;
}

void move(long x, long y) {
    int rx = 0, ry = 0;
    Window ignored;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), int(x), int(y), &rx, &ry,
                          &ignored);
    // The -1 means the screen the pointer is on. XSync then sends the request and returns once the
    // server has processed it, so a following button event finds the pointer in place.
    XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
    XSync(display, False);
}

void button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
}

void pause(bool stopped) {
    ::kill(child, stopped ? SIGSTOP : SIGCONT);
    // The signal is only sent by the call above; the short sleep gives the stop time to take
    // effect before the picture is taken.
    if (stopped) sleep_ms(20);
}

bool capture(int& width, int& height, std::vector<uint8_t>& pixels) {
    XWindowAttributes a;
    // XGetImage fails on a window that is not viewable, so this is ruled out first.
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return false;
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    width = a.width;
    height = a.height;
    pixels.assign(size_t(width) * size_t(height) * 4, 0);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // XGetPixel hides the image's byte order and depth. A pixel value of 0x112233 is
            // stored as 33, 22, 11, and the fourth byte keeps the 0 from assign.
            unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            out[0] = uint8_t(p & 0xFF);
            out[1] = uint8_t((p >> 8) & 0xFF);
            out[2] = uint8_t((p >> 16) & 0xFF);
        }
    }
    XDestroyImage(image);
    return true;
}

void close() {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    // The program gets the message as a request and decides itself how to end.
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
}

int wait(long timeout_ms) {
    // A collected child cannot be waited for again, so the stored code is returned. Before start
    // it is still -1.
    if (exit_code >= 0 || child <= 0) return exit_code;
    for (long waited = 0;; waited += 10) {
        int status = 0;
        // Without WUNTRACED, a child stopped by pause is not reported here and counts as still
        // running.
        if (waitpid(child, &status, WNOHANG) == child) {
            // Exit status 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
            exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_code;
        }
        // Tested after the poll, so a timeout of 0 still looks once.
        if (waited >= timeout_ms) return -1;
        sleep_ms(10);
    }
}

void kill() {
    // Once the child has been collected its process id may be reused, so no signal is sent then.
    if (child > 0 && exit_code < 0) {
        ::kill(child, SIGKILL);
        // Collects the killed child, so that it does not remain as a zombie.
        wait(1000);
    }
}

}  // namespace window_driver
