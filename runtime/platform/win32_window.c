/* Windows on Windows: one top-level window of the class "VyrMaterialWindowClass" per VyrWindow.
 * There are no callbacks into the program: the window procedure stores input in the record
 * attached as the window's user data, and the program pumps messages, draws into the back
 * buffer and presents it when it likes. */
#include <stdlib.h>
#include <windows.h>

#include "../rt_ui.h"
#include "win32_gfx.h"

static const char VYR_WINDOW_CLASS[] = "VyrMaterialWindowClass";
static const char VYR_DEFAULT_TITLE[] = "Vyr Material App";
static int g_class_registered;

/* A mouse position word's halves as signed 16-bit numbers: 0xFFFF is -1, not 65535. */
static void store_position(VyrWindow* win, LPARAM lp) {
    win->mouse_x = (int16_t)(uint16_t)(lp & 0xFFFF);
    win->mouse_y = (int16_t)(uint16_t)((lp >> 16) & 0xFFFF);
}

/* Copies the back buffer to the client origin through dc. The pixels are copied straight from
 * the surface, so a transform or clip the program left on the canvas cannot move or cut them. */
static void present_to(const VyrSurface* s, HDC dc) {
    if (s == NULL || s->pixels == NULL || dc == NULL) return;
    BITMAPINFO info;
    vyr_gfx_win32_bitmap_info(&info, s->width, s->height);
    SetDIBitsToDevice(dc, 0, 0, (DWORD)s->width, (DWORD)s->height, 0, 0, 0, (UINT)s->height,
                      s->pixels, &info, DIB_RGB_COLORS);
}

static LRESULT CALLBACK VyrWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    VyrWindow* win = (VyrWindow*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    switch (msg) {
        case WM_DESTROY:
            if (win != NULL) win->should_close = 1;
            PostQuitMessage(0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (win != NULL) present_to(win->surface, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            if (win != NULL) win->should_close = 1;
            DestroyWindow(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
            if (win != NULL) win->last_key = (int32_t)wp;
            return 0;
        case WM_MOUSEMOVE:
            if (win != NULL) store_position(win, lp);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            if (win != NULL) {
                win->mouse_down = msg == WM_LBUTTONDOWN ? 1 : 0;
                store_position(win, lp);
            }
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

static void register_class(HINSTANCE instance) {
    if (g_class_registered) return;
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.style = 0;
    wc.lpfnWndProc = VyrWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = VYR_WINDOW_CLASS;
    RegisterClassA(&wc);
    g_class_registered = 1;
}

VyrWindow* vyr_window_create(int32_t width, int32_t height, const char* title) {
    HINSTANCE instance = GetModuleHandleA(NULL);
    register_class(instance);
    VyrWindow* win = calloc(1, sizeof *win);
    if (win == NULL) return NULL;
    win->width = width > 0 ? width : 800;
    win->height = height > 0 ? height : 600;
    RECT outer = {0, 0, win->width, win->height};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = CreateWindowExA(0, VYR_WINDOW_CLASS, title != NULL ? title : VYR_DEFAULT_TITLE,
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                outer.right - outer.left, outer.bottom - outer.top, NULL, NULL,
                                instance, NULL);
    if (hwnd == NULL) {
        free(win);
        return NULL;
    }
    win->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)win);
    win->hdc = GetDC(hwnd);
    win->surface = vyr_skia_surface_create(win->width, win->height);
    win->canvas = vyr_skia_canvas_create(win->surface);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return win;
}

void vyr_window_destroy(VyrWindow* win) {
    if (win == NULL) return;
    vyr_skia_canvas_destroy(win->canvas);
    vyr_skia_surface_destroy(win->surface);
    win->canvas = NULL;
    win->surface = NULL;
    if (win->hdc != NULL && win->hwnd != NULL) ReleaseDC((HWND)win->hwnd, (HDC)win->hdc);
    /* Runs WM_DESTROY while the record is still attached. */
    if (win->hwnd != NULL) DestroyWindow((HWND)win->hwnd);
    free(win);
}

void vyr_window_poll_events(VyrWindow* win) {
    (void)win;
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void vyr_window_swap_buffers(VyrWindow* win) {
    if (win == NULL || win->hwnd == NULL || win->hdc == NULL || win->surface == NULL) return;
    present_to(win->surface, (HDC)win->hdc);
}

void vyr_window_set_title(VyrWindow* win, const char* title) {
    if (win == NULL || win->hwnd == NULL || title == NULL) return;
    SetWindowTextA((HWND)win->hwnd, title);
}
