/* Text and icons on the canvas: the weight scale, UTF-8 decoding, measuring, centring and the
 * icon fallback. Glyphs are drawn by the platform behind platform/vyr_gfx.h. */
#include <stddef.h>
#include <stdlib.h>

#include "platform/vyr_gfx.h"
#include "rt_ui.h"

int32_t vyr_weight_to_fw(int32_t weight) {
    if (weight <= 150) return 100;
    if (weight > 850) return 900;
    return (weight - 51) / 100 * 100 + 100;
}

/* The weight a text gets when none is given. */
static int weight_by_size(float size) {
    if (size >= 22) return 700;
    if (size >= 16) return 500;
    return 400;
}

/* The character height in whole pixels; 14 when size is 0 or less (or not a number). */
static int pixel_height(float size, int fallback) {
    if (!(size > 0)) return fallback;
    if (size > 4096) return 4096;
    return (int)size;
}

void* vyr_create_font(float size, int32_t weight) {
    int fw = weight > 0 ? vyr_weight_to_fw(weight) : weight_by_size(size);
    return vyr_gfx_font_create(pixel_height(size, 14), fw);
}

void vyr_font_destroy(void* font) {
    if (font != NULL) vyr_gfx_font_release(font);
}

/* Decodes UTF-8 into at most VYR_TEXT_MAX_CHARS code points; every byte that does not start a
 * well-formed sequence (bad lead, missing continuation, overlong form, surrogate, beyond
 * U+10FFFF) becomes one U+FFFD. Returns the count. */
int vyr_utf8_decode(const char* text, uint32_t* out, int capacity) {
    const unsigned char* p = (const unsigned char*)text;
    int n = 0;
    while (*p != 0 && n < capacity) {
        unsigned c = *p;
        int len = c < 0x80             ? 1
                  : (c & 0xE0) == 0xC0 ? 2
                  : (c & 0xF0) == 0xE0 ? 3
                  : (c & 0xF8) == 0xF0 ? 4
                                       : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        int ok = len > 0;
        for (int i = 1; ok && i < len; i++) {
            if ((p[i] & 0xC0) != 0x80)
                ok = 0;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = 0;
        out[n++] = ok ? cp : 0xFFFD;
        p += ok ? len : 1;
    }
    return n;
}

/* A decoded text: the buffer lives on the heap so that the bound, not the stack, limits it. */
static uint32_t* decode(const char* text, int* n) {
    uint32_t* units = malloc(sizeof(uint32_t) * VYR_TEXT_MAX_CHARS);
    *n = units == NULL ? 0 : vyr_utf8_decode(text, units, VYR_TEXT_MAX_CHARS);
    return units;
}

static VyrSurface* drawable(VyrCanvas* canvas) {
    if (canvas == NULL || canvas->surface == NULL || canvas->surface->pixels == NULL) return NULL;
    return canvas->surface;
}

/* As the canvas makes coordinates whole: NaN is 0 and huge values stop far off the surface. */
static int whole(float v) {
    if (!(v == v)) return 0;
    if (v > 16777216.0f) v = 16777216.0f;
    if (v < -16777216.0f) v = -16777216.0f;
    return (int)v;
}

float vyr_measure_text_width(VyrCanvas* canvas, const char* text, float size) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL || text == NULL) return 0;
    int n;
    uint32_t* units = decode(text, &n);
    float width =
        n > 0 ? vyr_gfx_text_width(s, units, n, pixel_height(size, 14), weight_by_size(size)) : 0;
    free(units);
    return width;
}

float vyr_measure_text_height(float size) {
    return (size > 0 ? (float)pixel_height(size, 14) : 14.0f) * 1.25f;
}

static void draw_text(VyrCanvas* canvas, const char* text, float x, float y, float size, int weight,
                      int italic, uint32_t colour) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL || text == NULL) return;
    int n;
    uint32_t* units = decode(text, &n);
    if (n > 0) {
        vyr_gfx_text_draw(s, units, n, whole(x), whole(y), pixel_height(size, 14), weight, italic,
                          colour);
    }
    free(units);
}

void vyr_skia_draw_text(VyrCanvas* canvas, const char* text, float x, float y, float size,
                        uint32_t colour) {
    draw_text(canvas, text, x, y, size, weight_by_size(size), 0, colour);
}

void vyr_skia_draw_text_ex(VyrCanvas* canvas, const char* text, float x, float y, float size,
                           int32_t weight, int32_t italic, uint32_t colour) {
    int fw = vyr_weight_to_fw(weight > 0 ? weight : 400);
    draw_text(canvas, text, x, y, size, fw, italic != 0, colour);
}

void vyr_skia_draw_text_centered(VyrCanvas* canvas, const char* text, float x, float y, float w,
                                 float h, float size, uint32_t colour) {
    if (drawable(canvas) == NULL || text == NULL) return;
    float tw = vyr_measure_text_width(canvas, text, size);
    float th = vyr_measure_text_height(size);
    vyr_skia_draw_text(canvas, text, x + 0.5f * (w - tw), y + 0.5f * (h - th), size, colour);
}

void vyr_skia_draw_icon(VyrCanvas* canvas, uint32_t code_point, float x, float y, float size,
                        uint32_t colour) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL) return;
    if (vyr_gfx_icon_draw(s, code_point, whole(x), whole(y), pixel_height(size, 16), colour) != 0) {
        vyr_skia_draw_circle(canvas, x + 0.5f * size, y + 0.5f * size, 0.4f * size, colour);
    }
}
