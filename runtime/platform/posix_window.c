/* Windows on POSIX systems: one Xlib top-level window per VyrWindow, driven by polling like the
 * Windows road. The X events stand in for the window messages: the close request of the window
 * manager (WM_DELETE_WINDOW) sets `should_close` and destroys the window, Expose presents the
 * back buffer, pointer motion and the left button inside the window store the position as
 * signed 16-bit numbers, and key presses store the Windows virtual-key code of their key
 * symbol. Pointer events outside the window are ignored, as a window without mouse capture
 * never sees them. Requests on a window that is already gone raise X errors, which an error
 * handler swallows, so a closed window never ends the process.
 *
 * The display connection is opened by the first vyr_window_create and kept for the life of
 * the process. `hwnd` holds the X window id, `hdc` a record of the window's own drawing
 * objects. This file is its own object in the runtime archive: only programs that create
 * windows pull it in, and only they need libX11. Built without Xlib, no window can be made. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../rt_ui.h"

#if defined(VYR_HAVE_X11)

#include <X11/Xlib.h>
#include <X11/Xresource.h> /* XrmUniqueQuark, behind Xutil.h's XUniqueContext */
#include <X11/Xutil.h>
#include <X11/keysym.h>

/* What `hdc` points at: the drawing objects of one window. */
typedef struct X11Dc {
    GC gc;
    XImage* image;      /* the back buffer as the server's image format */
    int shared;         /* image->data is the surface's own pixels */
    int gone;           /* the native window was destroyed */
    int live_w, live_h; /* the window's current size, for telling inside from outside */
} X11Dc;

static Display* g_display;
static XContext g_records;
static Atom g_wm_protocols;
static Atom g_wm_delete_window;
static const char VYR_DEFAULT_TITLE[] = "Vyr Material App";

/* Failed requests on windows that were closed meanwhile are expected: ignore every error
 * rather than let Xlib's default handler end the process. */
static int ignore_x_error(Display* display, XErrorEvent* error) {
    (void)display, (void)error;
    return 0;
}

static int display_ready(void) {
    if (g_display != NULL) return 1;
    g_display = XOpenDisplay(NULL);
    if (g_display == NULL) return 0;
    XSetErrorHandler(ignore_x_error);
    g_records = XUniqueContext();
    g_wm_protocols = XInternAtom(g_display, "WM_PROTOCOLS", False);
    g_wm_delete_window = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
    return 1;
}

static Window window_of(const VyrWindow* win) {
    return (Window)(uintptr_t)win->hwnd;
}

static X11Dc* dc_of(const VyrWindow* win) {
    return (X11Dc*)win->hdc;
}

static VyrWindow* record_of(Window window) {
    XPointer found = NULL;
    if (XFindContext(g_display, window, g_records, &found) != 0) return NULL;
    return (VyrWindow*)found;
}

/* ---- Key symbols as Windows virtual-key codes ---- */

typedef struct KeyRange {
    KeySym first, last;
    int32_t vk; /* the code of `first`; the rest follow one by one */
} KeyRange;

static const KeyRange kKeyRanges[] = {
    {XK_a, XK_z, 0x41},
    {XK_A, XK_Z, 0x41},
    {XK_0, XK_9, 0x30},
    {XK_KP_0, XK_KP_9, 0x60},
    {XK_F1, XK_F24, 0x70},
    {XK_BackSpace, XK_BackSpace, 0x08},
    {XK_Tab, XK_Tab, 0x09},
    {XK_ISO_Left_Tab, XK_ISO_Left_Tab, 0x09},
    {XK_Return, XK_Return, 0x0D},
    {XK_KP_Enter, XK_KP_Enter, 0x0D},
    {XK_Shift_L, XK_Shift_R, 0x10},
    {XK_Control_L, XK_Control_R, 0x11},
    {XK_Alt_L, XK_Alt_R, 0x12},
    {XK_Pause, XK_Pause, 0x13},
    {XK_Caps_Lock, XK_Caps_Lock, 0x14},
    {XK_Escape, XK_Escape, 0x1B},
    {XK_space, XK_space, 0x20},
    {XK_Prior, XK_Prior, 0x21},
    {XK_Next, XK_Next, 0x22},
    {XK_End, XK_End, 0x23},
    {XK_Home, XK_Home, 0x24},
    {XK_Left, XK_Left, 0x25},
    {XK_Up, XK_Up, 0x26},
    {XK_Right, XK_Right, 0x27},
    {XK_Down, XK_Down, 0x28},
    {XK_Print, XK_Print, 0x2C},
    {XK_Insert, XK_Insert, 0x2D},
    {XK_Delete, XK_Delete, 0x2E},
    {XK_Super_L, XK_Super_L, 0x5B},
    {XK_Super_R, XK_Super_R, 0x5C},
    {XK_Menu, XK_Menu, 0x5D},
    {XK_KP_Multiply, XK_KP_Multiply, 0x6A},
    {XK_KP_Add, XK_KP_Add, 0x6B},
    {XK_KP_Separator, XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, XK_KP_Divide, 0x6F},
    {XK_Num_Lock, XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, XK_Scroll_Lock, 0x91},
    {XK_semicolon, XK_semicolon, 0xBA},
    {XK_equal, XK_equal, 0xBB},
    {XK_comma, XK_comma, 0xBC},
    {XK_minus, XK_minus, 0xBD},
    {XK_period, XK_period, 0xBE},
    {XK_slash, XK_slash, 0xBF},
    {XK_grave, XK_grave, 0xC0},
    {XK_bracketleft, XK_bracketleft, 0xDB},
    {XK_backslash, XK_backslash, 0xDC},
    {XK_bracketright, XK_bracketright, 0xDD},
    {XK_apostrophe, XK_apostrophe, 0xDE},
    {XK_KP_Home, XK_KP_Home, 0x24},
    {XK_KP_Left, XK_KP_Left, 0x25},
    {XK_KP_Up, XK_KP_Up, 0x26},
    {XK_KP_Right, XK_KP_Right, 0x27},
    {XK_KP_Down, XK_KP_Down, 0x28},
    {XK_KP_Prior, XK_KP_Prior, 0x21},
    {XK_KP_Next, XK_KP_Next, 0x22},
    {XK_KP_End, XK_KP_End, 0x23},
    {XK_KP_Insert, XK_KP_Insert, 0x2D},
    {XK_KP_Delete, XK_KP_Delete, 0x2E},
};

static int32_t vk_of_keysym(KeySym sym) {
    for (size_t i = 0; i < sizeof kKeyRanges / sizeof kKeyRanges[0]; i++) {
        const KeyRange* r = &kKeyRanges[i];
        if (sym >= r->first && sym <= r->last) return r->vk + (int32_t)(sym - r->first);
    }
    return 0;
}

/* A virtual-key code names the key, not the character: the symbol without Shift, except on
 * the keypad, whose keys are digits while Num Lock is on. */
static int32_t vk_of_key_event(XKeyEvent* event) {
    KeySym sym = XLookupKeysym(event, 0);
    KeySym shifted = XLookupKeysym(event, 1);
    if ((event->state & Mod2Mask) && shifted >= XK_KP_Space && shifted <= XK_KP_9) sym = shifted;
    return vk_of_keysym(sym);
}

/* ---- Presenting ---- */

/* The lowest set bit's position and the width of a visual's colour mask. */
static void mask_shape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (mask == 0) return;
    while (!(mask & 1)) mask >>= 1, (*shift)++;
    while (mask & 1) mask >>= 1, (*bits)++;
}

static unsigned long channel(unsigned value, unsigned long mask) {
    int shift, bits;
    mask_shape(mask, &shift, &bits);
    if (bits <= 0) return 0;
    unsigned long scaled = bits >= 8 ? (unsigned long)value << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

/* Fills a converted image from the surface when the server's format is not the surface's own
 * (blue, green, red, unused in 32 bits). */
static void convert_pixels(XImage* image, const VyrSurface* s) {
    const uint8_t* p = s->pixels;
    for (int y = 0; y < s->height; y++) {
        for (int x = 0; x < s->width; x++, p += 4) {
            unsigned long pixel = channel(p[2], image->red_mask) |
                                  channel(p[1], image->green_mask) |
                                  channel(p[0], image->blue_mask);
            XPutPixel(image, x, y, pixel);
        }
    }
}

/* The image the back buffer is presented through: the surface's pixels themselves when the
 * server takes 32-bit pixels with the colour bytes where the surface keeps them, else a
 * buffer of the server's format that each present fills. */
static XImage* make_image(const VyrSurface* s, int* shared) {
    int screen = DefaultScreen(g_display);
    Visual* visual = DefaultVisual(g_display, screen);
    int depth = DefaultDepth(g_display, screen);
    XImage* image = XCreateImage(g_display, visual, (unsigned)depth, ZPixmap, 0, NULL,
                                 (unsigned)s->width, (unsigned)s->height, 32, 0);
    if (image == NULL) return NULL;
    *shared = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
              image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
              image->blue_mask == 0xFF;
    image->data =
        *shared ? (char*)s->pixels : malloc((size_t)image->bytes_per_line * (size_t)s->height);
    if (image->data == NULL) {
        XDestroyImage(image);
        return NULL;
    }
    return image;
}

static void release_image(X11Dc* dc) {
    if (dc->image == NULL) return;
    if (dc->shared) dc->image->data = NULL; /* the surface owns those pixels */
    XDestroyImage(dc->image);
    dc->image = NULL;
}

static void present(VyrWindow* win) {
    X11Dc* dc = dc_of(win);
    VyrSurface* s = win->surface;
    if (win->hwnd == NULL || dc == NULL || dc->gone || s == NULL || s->pixels == NULL) return;
    if (dc->image == NULL) dc->image = make_image(s, &dc->shared);
    if (dc->image == NULL) return;
    if (!dc->shared) convert_pixels(dc->image, s);
    XPutImage(g_display, window_of(win), dc->gc, dc->image, 0, 0, 0, 0, (unsigned)s->width,
              (unsigned)s->height);
    XFlush(g_display);
}

/* ---- Events ---- */

static int inside(const VyrWindow* win, int x, int y) {
    const X11Dc* dc = dc_of(win);
    return x >= 0 && y >= 0 && x < dc->live_w && y < dc->live_h;
}

static void store_position(VyrWindow* win, int x, int y) {
    win->mouse_x = (int16_t)x;
    win->mouse_y = (int16_t)y;
}

static void close_window(VyrWindow* win) {
    win->should_close = 1;
    X11Dc* dc = dc_of(win);
    if (dc->gone) return;
    dc->gone = 1;
    XDestroyWindow(g_display, window_of(win));
}

static void handle_event(XEvent* event) {
    VyrWindow* win = record_of(event->xany.window);
    if (win == NULL) return;
    switch (event->type) {
        case Expose:
            if (event->xexpose.count == 0) present(win);
            break;
        case ClientMessage:
            if (event->xclient.message_type == g_wm_protocols &&
                (Atom)event->xclient.data.l[0] == g_wm_delete_window) {
                close_window(win);
            }
            break;
        case DestroyNotify:
            if (event->xdestroywindow.window == window_of(win)) {
                win->should_close = 1;
                dc_of(win)->gone = 1;
            }
            break;
        case ConfigureNotify:
            dc_of(win)->live_w = event->xconfigure.width;
            dc_of(win)->live_h = event->xconfigure.height;
            break;
        case KeyPress: {
            int32_t vk = vk_of_key_event(&event->xkey);
            if (vk != 0) win->last_key = vk;
            break;
        }
        case MotionNotify:
            if (inside(win, event->xmotion.x, event->xmotion.y)) {
                store_position(win, event->xmotion.x, event->xmotion.y);
            }
            break;
        case ButtonPress:
        case ButtonRelease:
            if (event->xbutton.button == Button1 &&
                inside(win, event->xbutton.x, event->xbutton.y)) {
                win->mouse_down = event->type == ButtonPress ? 1 : 0;
                store_position(win, event->xbutton.x, event->xbutton.y);
            }
            break;
        default:
            break;
    }
}

/* ---- The window's life ---- */

static void release_window(VyrWindow* win) {
    vyr_skia_canvas_destroy(win->canvas);
    vyr_skia_surface_destroy(win->surface);
    X11Dc* dc = dc_of(win);
    if (win->hwnd != NULL) {
        XDeleteContext(g_display, window_of(win), g_records);
        if (dc == NULL || !dc->gone) XDestroyWindow(g_display, window_of(win));
    }
    if (dc != NULL) {
        release_image(dc);
        if (dc->gc != NULL) XFreeGC(g_display, dc->gc);
        free(dc);
    }
    XFlush(g_display);
    free(win);
}

static Window open_native(int width, int height, const char* title) {
    int screen = DefaultScreen(g_display);
    XSetWindowAttributes attributes;
    /* No background: the server never clears the window, the back buffer paints all of it. */
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask;
    Window window = XCreateWindow(g_display, RootWindow(g_display, screen), 0, 0, (unsigned)width,
                                  (unsigned)height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixmap | CWEventMask, &attributes);
    if (window == None) return None;
    XStoreName(g_display, window, title != NULL ? title : VYR_DEFAULT_TITLE);
    XSetWMProtocols(g_display, window, &g_wm_delete_window, 1);
    return window;
}

VyrWindow* vyr_window_create(int32_t width, int32_t height, const char* title) {
    if (!display_ready()) return NULL;
    VyrWindow* win = calloc(1, sizeof *win);
    X11Dc* dc = calloc(1, sizeof *dc);
    if (win == NULL || dc == NULL) {
        free(win);
        free(dc);
        return NULL;
    }
    win->width = width > 0 ? width : 800;
    win->height = height > 0 ? height : 600;
    win->hdc = dc;
    /* The protocol carries sizes in 16 bits; a larger request gets the largest window (its
     * surface has no pixels, so nothing is drawn or presented). */
    dc->live_w = win->width < 32767 ? win->width : 32767;
    dc->live_h = win->height < 32767 ? win->height : 32767;
    Window window = open_native(dc->live_w, dc->live_h, title);
    if (window == None) {
        release_window(win);
        return NULL;
    }
    win->hwnd = (void*)(uintptr_t)window;
    XSaveContext(g_display, window, g_records, (XPointer)win);
    dc->gc = XCreateGC(g_display, window, 0, NULL);
    win->surface = vyr_skia_surface_create(win->width, win->height);
    win->canvas = vyr_skia_canvas_create(win->surface);
    XMapWindow(g_display, window);
    XFlush(g_display);
    return win;
}

void vyr_window_destroy(VyrWindow* win) {
    if (win == NULL) return;
    release_window(win);
}

void vyr_window_poll_events(VyrWindow* win) {
    (void)win;
    if (g_display == NULL) return;
    while (XPending(g_display) > 0) {
        XEvent event;
        XNextEvent(g_display, &event);
        handle_event(&event);
    }
}

void vyr_window_swap_buffers(VyrWindow* win) {
    if (win == NULL) return;
    present(win);
}

void vyr_window_set_title(VyrWindow* win, const char* title) {
    if (win == NULL || win->hwnd == NULL || title == NULL || dc_of(win)->gone) return;
    XStoreName(g_display, window_of(win), title);
    XFlush(g_display);
}

#else /* without Xlib: there is no display to open */

VyrWindow* vyr_window_create(int32_t width, int32_t height, const char* title) {
    (void)width, (void)height, (void)title;
    return NULL;
}

void vyr_window_destroy(VyrWindow* win) {
    (void)win;
}

void vyr_window_poll_events(VyrWindow* win) {
    (void)win;
}

void vyr_window_swap_buffers(VyrWindow* win) {
    (void)win;
}

void vyr_window_set_title(VyrWindow* win, const char* title) {
    (void)win, (void)title;
}

#endif
