/* The drawing layer's interface to the platform: the few device operations the canvas is made
 * of, each implemented once with the system's graphics (win32_gfx.c) and once by the runtime's
 * own rasterizer (posix_gfx.c). The portable canvas (rt_ui_canvas.c) has already checked the
 * canvas, clamped the geometry to whole pixels and applied the size rules when it calls them;
 * the surface they get always has pixels. Coordinates are logical (before the world
 * transform); every operation is clipped to the clip region and the surface. Colours are
 * 0xAARRGGBB with the alpha byte ignored. */
#ifndef VYR_PLATFORM_GFX_H
#define VYR_PLATFORM_GFX_H

#include <stdint.h>

#include "../rt_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the surface's pixels (width x height, 32 bits, top-down, all zero) and drawing state;
 * returns 0, or -1 with everything it made released and `pixels` left NULL. */
int vyr_gfx_surface_init(VyrSurface* s);

/* Releases what vyr_gfx_surface_init made (also after a failed init). */
void vyr_gfx_surface_release(VyrSurface* s);

/* A solid fill of the pixels l <= x < r, t <= y < b. */
void vyr_gfx_fill_rect(VyrSurface* s, int l, int t, int r, int b, uint32_t colour);

/* A filled rounded rectangle without outline in the box (l, t, r, b), corner ellipses ew x eh:
 * the pixels l <= x < r - 1, t <= y < b - 1 less the rounded corners. */
void vyr_gfx_round_rect(VyrSurface* s, int l, int t, int r, int b, int ew, int eh, uint32_t colour);

/* A filled ellipse without outline in the box (l, t, r, b), as the rounded rectangle. */
void vyr_gfx_ellipse(VyrSurface* s, int l, int t, int r, int b, uint32_t colour);

/* A vertical gradient over l <= x < r, t <= y < b: row t in top, blending toward bottom. */
void vyr_gfx_gradient_v(VyrSurface* s, int l, int t, int r, int b, uint32_t top, uint32_t bottom);

/* A solid line from (x1, y1) to (x2, y2): width 1 leaves out the last point; a wider line is
 * a stroke of that width with round ends. */
void vyr_gfx_line(VyrSurface* s, int x1, int y1, int x2, int y2, int width, uint32_t colour);

/* Pushes the drawing state (transform and clip); 0, or -1 when the system refused. */
int vyr_gfx_save(VyrSurface* s);

/* Pops the most recent state; only called when a save succeeded. */
void vyr_gfx_restore(VyrSurface* s);

/* Multiplies the world transform on the right by m = {m11, m12, m21, m22, dx, dy}; a product
 * that would be singular is refused and leaves the transform as it was. */
void vyr_gfx_transform(VyrSurface* s, const float m[6]);

/* Narrows the clip region to the logical rectangle l <= x < r, t <= y < b. */
void vyr_gfx_clip_rect(VyrSurface* s, int l, int t, int r, int b);

/* Text: code points (never surrogates; U+FFFD stands for what could not be decoded) in the
 * sans font of `px` pixels character height, weight 100 to 900. */

/* The advance width in pixels; 0 when no font is available. */
float vyr_gfx_text_width(VyrSurface* s, const uint32_t* text, int n, int px, int weight);

/* Draws the text with its top-left corner at logical (x, y), transformed and clipped. */
void vyr_gfx_text_draw(VyrSurface* s, const uint32_t* text, int n, int x, int y, int px, int weight,
                       int italic, uint32_t colour);

/* Draws one glyph of the icon font; -1 when that font or glyph is not available. */
int vyr_gfx_icon_draw(VyrSurface* s, uint32_t code_point, int x, int y, int px, uint32_t colour);

/* A font of the sans face, or NULL; released with vyr_gfx_font_release. */
void* vyr_gfx_font_create(int px, int weight);
void vyr_gfx_font_release(void* font);

/* Decodes NUL-terminated UTF-8 into at most capacity code points, each malformed byte as
 * U+FFFD; returns the count. */
int vyr_utf8_decode(const char* text, uint32_t* out, int capacity);

/* a * b for row-vector affine matrices {m11, m12, m21, m22, dx, dy}: a applies first. */
static inline void vyr_gfx_multiply(const float a[6], const float b[6], float out[6]) {
    float r[6] = {
        a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
        a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5],
    };
    for (int i = 0; i < 6; i++) out[i] = r[i];
}

/* Whether a matrix maps the plane onto itself (is invertible with room to spare) and holds
 * only finite numbers. */
static inline int vyr_gfx_usable(const float m[6]) {
    for (int i = 0; i < 6; i++) {
        if (!__builtin_isfinite(m[i])) return 0;
    }
    float det = m[0] * m[3] - m[1] * m[2];
    return det > 1e-12f || det < -1e-12f;
}

/* ---- Effect passes, computed by the portable canvas and drawn as rounded rectangles ---- */

typedef struct VyrUiPass {
    float x, y, w, h, radius;
    uint32_t colour; /* the caller's colour with the pass's alpha byte */
} VyrUiPass;

/* The shadow's passes, largest first (at most 9); returns their number. */
int vyr_ui_shadow_passes(float x, float y, float w, float h, float radius, float blur,
                         uint32_t colour, VyrUiPass out[10]);

/* The glow's passes, largest first (8, or 0 when glow is 0 or less); returns their number. */
int vyr_ui_glow_passes(float x, float y, float w, float h, float radius, float glow,
                       uint32_t colour, VyrUiPass out[8]);

#ifdef __cplusplus
}
#endif

#endif /* VYR_PLATFORM_GFX_H */
