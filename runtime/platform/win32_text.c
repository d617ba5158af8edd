/* Text and icons with the Windows graphics interface: "Segoe UI" and "Segoe MDL2 Assets" fonts
 * made for each call, drawn as UTF-16 into the surface's memory device context. */
#include <stdlib.h>
#include <windows.h>

#include "vyr_gfx.h"

/* The text as UTF-16 units (surrogate pairs above U+FFFF) in a heap buffer; NULL when out of
 * memory. */
static WCHAR* to_utf16(const uint32_t* text, int n, int* units) {
    WCHAR* out = malloc(sizeof(WCHAR) * (size_t)n * 2);
    int k = 0;
    for (int i = 0; out != NULL && i < n; i++) {
        uint32_t cp = text[i];
        if (cp > 0xFFFF) {
            out[k++] = (WCHAR)(((cp - 0x10000) >> 10) | 0xD800);
            out[k++] = (WCHAR)((cp & 0x3FF) | 0xDC00);
        } else {
            out[k++] = (WCHAR)cp;
        }
    }
    *units = k;
    return out;
}

static HFONT make_font(const WCHAR* face, int px, int weight, int italic) {
    return CreateFontW(-px, 0, 0, 0, weight, (DWORD)italic, 0, 0, DEFAULT_CHARSET, 0, 0,
                       CLEARTYPE_QUALITY, 0, face);
}

void* vyr_gfx_font_create(int px, int weight) {
    return make_font(L"Segoe UI", px, weight, 0);
}

void vyr_gfx_font_release(void* font) {
    DeleteObject((HFONT)font);
}

float vyr_gfx_text_width(VyrSurface* s, const uint32_t* text, int n, int px, int weight) {
    HDC dc = (HDC)s->memory_dc;
    HFONT font = make_font(L"Segoe UI", px, weight, 0);
    if (font == NULL) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    int units;
    WCHAR* wide = to_utf16(text, n, &units);
    SIZE extent = {0, 0};
    if (wide != NULL) GetTextExtentPoint32W(dc, wide, units, &extent);
    free(wide);
    SelectObject(dc, old);
    DeleteObject(font);
    return (float)extent.cx;
}

static void draw_units(VyrSurface* s, HFONT font, const WCHAR* wide, int units, int x, int y,
                       uint32_t colour) {
    HDC dc = (HDC)s->memory_dc;
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, x, y, wide, units);
    SelectObject(dc, old);
    GdiFlush();
}

void vyr_gfx_text_draw(VyrSurface* s, const uint32_t* text, int n, int x, int y, int px, int weight,
                       int italic, uint32_t colour) {
    HFONT font = make_font(L"Segoe UI", px, weight, italic);
    if (font == NULL) return;
    int units;
    WCHAR* wide = to_utf16(text, n, &units);
    if (wide != NULL && units > 0) draw_units(s, font, wide, units, x, y, colour);
    free(wide);
    DeleteObject(font);
}

int vyr_gfx_icon_draw(VyrSurface* s, uint32_t code_point, int x, int y, int px, uint32_t colour) {
    HFONT font = make_font(L"Segoe MDL2 Assets", px, 400, 0);
    if (font == NULL) return -1;
    int units;
    WCHAR* wide = to_utf16(&code_point, 1, &units);
    /* A font that stands in for a missing icon font has no glyph there: draw the disc then. */
    WORD glyphs[2] = {0, 0};
    HDC dc = (HDC)s->memory_dc;
    HGDIOBJ old = SelectObject(dc, font);
    DWORD found = wide == NULL
                      ? GDI_ERROR
                      : GetGlyphIndicesW(dc, wide, units, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    int drawn = found != GDI_ERROR && glyphs[0] != 0xFFFF;
    if (drawn) draw_units(s, font, wide, units, x, y, colour);
    free(wide);
    DeleteObject(font);
    return drawn ? 0 : -1;
}
