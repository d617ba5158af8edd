/* The back buffer and its primitives with the Windows graphics interface: a top-down 32-bit
 * DIB section selected into a memory device context, whose own state stack, world transform
 * and clip region are the canvas's drawing state. Every primitive makes and deletes its own
 * brush and pen, and flushes the batch so the pixels can be read at once. */
#include "win32_gfx.h"

#include <windows.h>

#include "vyr_gfx.h"

static HDC dc_of(VyrSurface* s) {
    return (HDC)s->memory_dc;
}

/* 0xAARRGGBB as the system's colour value; the alpha byte is dropped. */
static COLORREF unpack_colorref(uint32_t colour) {
    return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

void vyr_gfx_win32_bitmap_info(BITMAPINFO* info, int width, int height) {
    ZeroMemory(info, sizeof *info);
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = -height; /* top-down */
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 32;
    info->bmiHeader.biCompression = BI_RGB;
}

int vyr_gfx_surface_init(VyrSurface* s) {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    if (screen != NULL) ReleaseDC(NULL, screen);
    if (dc == NULL) return -1;
    BITMAPINFO info;
    vyr_gfx_win32_bitmap_info(&info, s->width, s->height);
    void* pixels = NULL;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, NULL, 0);
    if (dib == NULL || pixels == NULL) {
        if (dib != NULL) DeleteObject(dib);
        DeleteDC(dc);
        return -1;
    }
    s->memory_dc = dc;
    s->dib = dib;
    s->old_bitmap = SelectObject(dc, dib);
    s->pixels = pixels;
    SetBkMode(dc, TRANSPARENT);
    return 0;
}

void vyr_gfx_surface_release(VyrSurface* s) {
    if (s->memory_dc != NULL && s->old_bitmap != NULL) SelectObject(dc_of(s), s->old_bitmap);
    if (s->dib != NULL) DeleteObject((HBITMAP)s->dib);
    if (s->memory_dc != NULL) DeleteDC(dc_of(s));
    s->memory_dc = s->dib = s->old_bitmap = s->pixels = NULL;
}

/* Whether the world transform turns or shears, so that a rectangle is no longer upright. */
static int turned(HDC dc) {
    XFORM m;
    return GetGraphicsMode(dc) == GM_ADVANCED && GetWorldTransform(dc, &m) &&
           (m.eM12 != 0 || m.eM21 != 0);
}

void vyr_gfx_fill_rect(VyrSurface* s, int l, int t, int r, int b, uint32_t colour) {
    HDC dc = dc_of(s);
    HBRUSH brush = CreateSolidBrush(unpack_colorref(colour));
    if (brush == NULL) return;
    if (turned(dc)) {
        /* A turned rectangle is filled as the polygon of its corners: a brush fill of a
         * rectangle is only defined for upright ones (and some systems draw nothing). */
        HPEN pen = CreatePen(PS_NULL, 0, 0);
        if (pen != NULL) {
            POINT corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
            HGDIOBJ old_brush = SelectObject(dc, brush);
            HGDIOBJ old_pen = SelectObject(dc, pen);
            Polygon(dc, corners, 4);
            SelectObject(dc, old_pen);
            SelectObject(dc, old_brush);
            DeleteObject(pen);
        }
    } else {
        RECT rc = {l, t, r, b};
        FillRect(dc, &rc, brush);
    }
    DeleteObject(brush);
    GdiFlush();
}

/* Runs one outline-less shape call with a solid brush of the colour and a null pen. */
static void with_brush(VyrSurface* s, uint32_t colour, int l, int t, int r, int b, int ew, int eh,
                       int rounded) {
    HDC dc = dc_of(s);
    HBRUSH brush = CreateSolidBrush(unpack_colorref(colour));
    HPEN pen = CreatePen(PS_NULL, 0, 0);
    if (brush != NULL && pen != NULL) {
        HGDIOBJ old_brush = SelectObject(dc, brush);
        HGDIOBJ old_pen = SelectObject(dc, pen);
        if (rounded) {
            RoundRect(dc, l, t, r, b, ew, eh);
        } else {
            Ellipse(dc, l, t, r, b);
        }
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
    }
    if (pen != NULL) DeleteObject(pen);
    if (brush != NULL) DeleteObject(brush);
    GdiFlush();
}

void vyr_gfx_round_rect(VyrSurface* s, int l, int t, int r, int b, int ew, int eh,
                        uint32_t colour) {
    with_brush(s, colour, l, t, r, b, ew, eh, 1);
}

void vyr_gfx_ellipse(VyrSurface* s, int l, int t, int r, int b, uint32_t colour) {
    with_brush(s, colour, l, t, r, b, 0, 0, 0);
}

static TRIVERTEX vertex(int x, int y, uint32_t colour) {
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    v.Red = (COLOR16)(((colour >> 16) & 0xFF) << 8);
    v.Green = (COLOR16)(((colour >> 8) & 0xFF) << 8);
    v.Blue = (COLOR16)((colour & 0xFF) << 8);
    v.Alpha = 0;
    return v;
}

void vyr_gfx_gradient_v(VyrSurface* s, int l, int t, int r, int b, uint32_t top, uint32_t bottom) {
    TRIVERTEX v[2] = {vertex(l, t, top), vertex(r, b, bottom)};
    GRADIENT_RECT rect = {0, 1};
    GradientFill(dc_of(s), v, 2, &rect, 1, GRADIENT_FILL_RECT_V);
    GdiFlush();
}

void vyr_gfx_line(VyrSurface* s, int x1, int y1, int x2, int y2, int width, uint32_t colour) {
    HDC dc = dc_of(s);
    HPEN pen = CreatePen(PS_SOLID, width, unpack_colorref(colour));
    if (pen == NULL) return;
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, NULL);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
    GdiFlush();
}

int vyr_gfx_save(VyrSurface* s) {
    return SaveDC(dc_of(s)) != 0 ? 0 : -1;
}

void vyr_gfx_restore(VyrSurface* s) {
    RestoreDC(dc_of(s), -1);
}

void vyr_gfx_transform(VyrSurface* s, const float m[6]) {
    HDC dc = dc_of(s);
    SetGraphicsMode(dc, GM_ADVANCED);
    XFORM current;
    if (!GetWorldTransform(dc, &current)) return;
    float now[6] = {current.eM11, current.eM12, current.eM21,
                    current.eM22, current.eDx,  current.eDy};
    float product[6];
    vyr_gfx_multiply(now, m, product);
    if (!vyr_gfx_usable(product)) return;
    XFORM op = {m[0], m[1], m[2], m[3], m[4], m[5]};
    ModifyWorldTransform(dc, &op, MWT_RIGHTMULTIPLY);
}

void vyr_gfx_clip_rect(VyrSurface* s, int l, int t, int r, int b) {
    IntersectClipRect(dc_of(s), l, t, r, b);
}
