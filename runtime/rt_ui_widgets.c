/* Four ready-made widgets drawn with the canvas primitives in one fixed dark style. They keep
 * no state: the caller passes what is open, selected or visible and reads clicks back through
 * the hit ids the widgets register while they draw. */
#include <stddef.h>

#include "rt_ui.h"

#define ACCENT 0xFF00E5FFu
#define WHITE 0xFFFFFFFFu
#define SHADOW 0xFF000000u

/* Rows of a table and options of a list beyond this many are not drawn: they would lie far
 * outside any surface, and the bound keeps a wild count from spinning. */
#define MAX_ITEMS 100000

static void text(VyrCanvas* c, const char* s, float x, float y, float size, int32_t weight,
                 uint32_t colour) {
    vyr_skia_draw_text_ex(c, s, x, y, size, weight, 0, colour);
}

void vyr_ui_draw_modal(VyrCanvas* canvas, const char* title, const char* message, bool visible,
                       int32_t confirm_id, int32_t cancel_id) {
    if (canvas == NULL || !visible) return;
    vyr_skia_draw_rect(canvas, 0, 0, 1920, 1080, 0x99000000u);
    vyr_skia_draw_shadow(canvas, 360, 240, 480, 240, 16, 8, SHADOW);
    vyr_skia_draw_rounded_rect(canvas, 360, 240, 480, 240, 16, 0xFF1E2638u);
    vyr_skia_draw_line(canvas, 380, 294, 820, 294, 1, 0xFF303E58u);
    text(canvas, title != NULL ? title : "Confirmation", 384, 258, 16, 700, WHITE);
    text(canvas,
         message != NULL ? message : "Are you sure you want to proceed with this operation?", 384,
         315, 13, 400, 0xFFB0BDD0u);

    vyr_skia_draw_rounded_rect(canvas, 590, 424, 110, 40, 20, 0xFF2A364Eu);
    vyr_skia_draw_text_centered(canvas, "Cancel", 590, 424, 110, 40, 12, WHITE);
    vyr_hit_register(590, 424, 110, 40, cancel_id);

    vyr_skia_draw_glow(canvas, 710, 424, 110, 40, 20, 6, ACCENT);
    vyr_skia_draw_rounded_rect(canvas, 710, 424, 110, 40, 20, ACCENT);
    vyr_skia_draw_text_centered(canvas, "Confirm", 710, 424, 110, 40, 12, 0xFF0A0E17u);
    vyr_hit_register(710, 424, 110, 40, confirm_id);
}

void vyr_ui_draw_dropdown(VyrCanvas* canvas, float x, float y, float w, float h,
                          const char* placeholder, const char** options, int32_t count,
                          int32_t selected, bool open, int32_t base_id) {
    if (canvas == NULL) return;
    vyr_skia_draw_rounded_rect(canvas, x, y, w, h, 8, 0xFF182234u);
    vyr_skia_draw_line(canvas, x, y, x + w, y, 1, 0xFF2E3E5Cu);
    const char* label = placeholder != NULL ? placeholder : "Select Option";
    if (options != NULL && selected >= 0 && selected < count && options[selected] != NULL) {
        label = options[selected];
    }
    text(canvas, label, x + 12, y + 0.5f * (h - 14), 12, 500, WHITE);
    vyr_skia_draw_text_centered(canvas, open ? "\xE2\x96\xB2" : "\xE2\x96\xBC", x + w - 30, y, 30,
                                h, 10, ACCENT);
    vyr_hit_register(x, y, w, h, base_id);
    if (!open || options == NULL || count <= 0) return;

    int32_t shown = count < MAX_ITEMS ? count : MAX_ITEMS;
    float ly = y + h + 4;
    vyr_skia_draw_shadow(canvas, x, ly, w, 36.0f * (float)shown, 8, 6, SHADOW);
    vyr_skia_draw_rounded_rect(canvas, x, ly, w, 36.0f * (float)shown, 8, 0xFF1B263Au);
    for (int32_t i = 0; i < shown; i++) {
        float iy = ly + 36.0f * (float)i;
        if (i == selected)
            vyr_skia_draw_rounded_rect(canvas, x + 4, iy + 2, w - 8, 32, 6, 0xFF283854u);
        text(canvas, options[i], x + 14, iy + 9, 12, 500, i == selected ? ACCENT : 0xFFCFDAE8u);
        vyr_hit_register(x, iy, w, 36, base_id + 1 + i);
    }
}

void vyr_ui_draw_data_table(VyrCanvas* canvas, float x, float y, float w, float h,
                            const char** headers, int32_t ncols, const char*** rows, int32_t nrows,
                            const float* col_widths) {
    if (canvas == NULL) return;
    vyr_skia_draw_shadow(canvas, x, y, w, h, 12, 4, SHADOW);
    vyr_skia_draw_rounded_rect(canvas, x, y, w, h, 12, 0xFF141C2Cu);
    vyr_skia_draw_rounded_rect(canvas, x, y, w, 42, 12, 0xFF1D283Eu);
    float hy = y + 42;
    vyr_skia_draw_line(canvas, x, hy, x + w, hy, 1, 0xFF2A3B58u);
    /* Without columns there is nothing to lay out (and w / 0 would be no width at all). */
    if (ncols <= 0) return;
    int32_t cols = ncols < MAX_ITEMS ? ncols : MAX_ITEMS;

    /* Column i starts at x + 16 plus the widths of the columns before it. */
    float at = x + 16;
    for (int32_t i = 0; i < cols && headers != NULL; i++) {
        text(canvas, headers[i] != NULL ? headers[i] : "", at, y + 13, 11, 700, ACCENT);
        at += col_widths != NULL ? col_widths[i] : w / (float)ncols;
    }
    vyr_clip_push_rect(canvas, x, hy + 1, w, h - 44);
    int32_t shown = nrows < MAX_ITEMS ? nrows : MAX_ITEMS;
    for (int32_t j = 0; j < shown; j++) {
        float ry = hy + 4 + 36.0f * (float)j;
        if (ry >= y + h) break; /* below the clip: the rest is cut off anyway */
        if (j % 2 == 1) vyr_skia_draw_rect(canvas, x + 4, ry, w - 8, 36, 0xFF182236u);
        at = x + 16;
        for (int32_t k = 0; k < cols; k++) {
            const char* cell = NULL;
            if (rows != NULL && rows[j] != NULL) cell = rows[j][k];
            text(canvas, cell != NULL ? cell : "-", at, ry + 10, 11, 400, 0xFFE0E8F4u);
            at += col_widths != NULL ? col_widths[k] : w / (float)ncols;
        }
    }
    vyr_clip_pop(canvas);
}

void vyr_ui_draw_toast(VyrCanvas* canvas, const char* message, int32_t kind, float opacity) {
    if (canvas == NULL || message == NULL || !(opacity > 0.01f)) return;
    uint32_t accent = kind == 1   ? 0xFF00E676u
                      : kind == 2 ? 0xFFFFAB00u
                      : kind == 3 ? 0xFFFF1744u
                                  : ACCENT;
    vyr_skia_draw_glow(canvas, 420, 640, 360, 50, 12, 8, accent);
    vyr_skia_draw_rounded_rect(canvas, 420, 640, 360, 50, 12, 0xFF1A2234u);
    vyr_skia_draw_line(canvas, 420, 644, 420, 686, 3, accent);
    text(canvas, message, 438, 656, 12, 600, WHITE);
}
