/* The drawing surface and canvas: argument rules, whole-pixel geometry, the effects built from
 * rounded rectangles and discs, and the bounded state stack. The device operations themselves
 * live in the platform files behind platform/vyr_gfx.h. */
#include <math.h>
#include <stdlib.h>

#include "platform/vyr_gfx.h"
#include "rt_ui.h"

/* Farthest a coordinate may lie from the origin once made whole: far outside any surface,
 * yet small enough that sums of two coordinates stay exact in 32 bits. */
#define COORD_LIMIT 16777216.0f

/* A float coordinate as whole pixels, truncated toward zero; NaN counts as 0, infinities and
 * huge values stop at the limit, so the conversion is always defined. */
static int whole(float v) {
    if (!(v == v)) return 0;
    if (v > COORD_LIMIT) v = COORD_LIMIT;
    if (v < -COORD_LIMIT) v = -COORD_LIMIT;
    return (int)v;
}

/* The surface behind a canvas when it can be drawn on, else NULL. */
static VyrSurface* drawable(VyrCanvas* canvas) {
    if (canvas == NULL || canvas->surface == NULL || canvas->surface->pixels == NULL) return NULL;
    return canvas->surface;
}

static uint32_t with_alpha(uint32_t colour, float weight) {
    return (colour & 0x00FFFFFFu) | ((uint32_t)((int)(255.0f * weight) & 0xFF) << 24);
}

VyrSurface* vyr_skia_surface_create(int32_t w, int32_t h) {
    VyrSurface* s = calloc(1, sizeof *s);
    if (s == NULL) return NULL;
    s->width = w > 0 ? w : 800;
    s->height = h > 0 ? h : 600;
    /* Too large a request keeps the record but makes no pixels: every primitive on it is then
     * a no-op instead of a huge allocation or an overflowing size. */
    if (s->width <= VYR_SURFACE_MAX_SIDE && s->height <= VYR_SURFACE_MAX_SIDE) {
        vyr_gfx_surface_init(s);
    }
    return s;
}

void vyr_skia_surface_destroy(VyrSurface* surface) {
    if (surface == NULL) return;
    vyr_gfx_surface_release(surface);
    free(surface);
}

VyrCanvas* vyr_skia_canvas_create(VyrSurface* surface) {
    if (surface == NULL) return NULL;
    VyrCanvas* canvas = calloc(1, sizeof *canvas);
    if (canvas != NULL) canvas->surface = surface;
    return canvas;
}

void vyr_skia_canvas_destroy(VyrCanvas* canvas) {
    free(canvas);
}

void vyr_skia_draw_rect(VyrCanvas* canvas, float x, float y, float w, float h, uint32_t colour) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL) return;
    int l = whole(x), t = whole(y), r = whole(x + w), b = whole(y + h);
    if (r > l && b > t) vyr_gfx_fill_rect(s, l, t, r, b, colour);
}

void vyr_skia_draw_rounded_rect(VyrCanvas* canvas, float x, float y, float w, float h, float radius,
                                uint32_t colour) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL) return;
    int l = whole(x), t = whole(y), r = whole(x + w + 1), b = whole(y + h + 1);
    /* The box leaves out its last row and column, so the shape is (r - l - 1) wide. */
    int bw = r - l - 1, bh = b - t - 1;
    if (bw <= 0 || bh <= 0) return;
    int corner = whole(2 * radius);
    int shorter = bw < bh ? bw : bh;
    if (corner > shorter) corner = shorter;
    if (corner < 0) corner = 0;
    vyr_gfx_round_rect(s, l, t, r, b, corner, corner, colour);
}

void vyr_skia_draw_circle(VyrCanvas* canvas, float cx, float cy, float r, uint32_t colour) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL || !(r > 0)) return;
    vyr_gfx_ellipse(s, whole(cx - r), whole(cy - r), whole(cx + r + 1), whole(cy + r + 1), colour);
}

void vyr_skia_draw_gradient_rect(VyrCanvas* canvas, float x, float y, float w, float h,
                                 uint32_t top, uint32_t bottom) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL || !(w > 0) || !(h > 0)) return;
    int l = whole(x), t = whole(y), r = whole(x + w), b = whole(y + h);
    if (r > l && b > t) vyr_gfx_gradient_v(s, l, t, r, b, top, bottom);
}

void vyr_skia_draw_line(VyrCanvas* canvas, float x1, float y1, float x2, float y2, float width,
                        uint32_t colour) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL) return;
    int pen = width > 1 ? whole(width) : 1;
    vyr_gfx_line(s, whole(x1), whole(y1), whole(x2), whole(y2), pen, colour);
}

void vyr_skia_fill(VyrCanvas* canvas, uint32_t colour) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL) return;
    vyr_skia_draw_rect(canvas, 0, 0, (float)s->width, (float)s->height, colour);
}

int vyr_ui_shadow_passes(float x, float y, float w, float h, float radius, float blur,
                         uint32_t colour, VyrUiPass out[10]) {
    if (!(blur > 0)) return 0;
    float offset_y = 1.0f + 0.5f * blur;
    float max_spread = 2.0f * blur;
    float base = 0.55f * (1.0f - expf(-0.15f * blur));
    if (base > 0.55f) base = 0.55f;
    int n = 0;
    for (int i = 10; i >= 1; i--) {
        float t = (float)i / 10.0f;
        float weight = (1.0f - t * t) * base * (1.0f - t * t);
        if (weight < 0.005f) continue;
        float spread = max_spread * t;
        out[n++] = (VyrUiPass){
            x - 0.5f * spread, y + offset_y + 0.2f * spread, w + spread,
            h + 0.5f * spread, radius + 0.5f * spread,       with_alpha(colour, weight)};
    }
    return n;
}

int vyr_ui_glow_passes(float x, float y, float w, float h, float radius, float glow,
                       uint32_t colour, VyrUiPass out[8]) {
    if (!(glow > 0)) return 0;
    int n = 0;
    for (int i = 8; i >= 1; i--) {
        float t = (float)i / 8.0f;
        float grow = glow * t;
        float weight = 0.22f / (t * t + 0.3f);
        if (weight > 0.55f) weight = 0.55f;
        out[n++] = (VyrUiPass){x - grow,     y - grow,      w + 2 * grow,
                               h + 2 * grow, radius + grow, with_alpha(colour, weight)};
    }
    return n;
}

static void draw_passes(VyrCanvas* canvas, const VyrUiPass* passes, int n) {
    for (int i = 0; i < n; i++) {
        const VyrUiPass* p = &passes[i];
        vyr_skia_draw_rounded_rect(canvas, p->x, p->y, p->w, p->h, p->radius, p->colour);
    }
}

void vyr_skia_draw_shadow(VyrCanvas* canvas, float x, float y, float w, float h, float radius,
                          float blur, uint32_t colour) {
    if (drawable(canvas) == NULL) return;
    VyrUiPass passes[10];
    draw_passes(canvas, passes, vyr_ui_shadow_passes(x, y, w, h, radius, blur, colour, passes));
}

void vyr_skia_draw_glow(VyrCanvas* canvas, float x, float y, float w, float h, float radius,
                        float glow, uint32_t colour) {
    if (drawable(canvas) == NULL) return;
    VyrUiPass passes[8];
    draw_passes(canvas, passes, vyr_ui_glow_passes(x, y, w, h, radius, glow, colour, passes));
}

void vyr_skia_draw_ripple(VyrCanvas* canvas, float cx, float cy, float max_radius, float progress,
                          uint32_t colour) {
    if (drawable(canvas) == NULL || !(max_radius > 0)) return;
    if (!(progress > 0)) progress = 0; /* NaN as well */
    if (progress > 1) progress = 1;
    float radius = max_radius * progress;
    if (radius < 1) return;
    float weight = 0.4f * (1.0f - progress);
    if (weight < 0.01f) return;
    float inner = radius - 0.18f * max_radius;
    if (inner < 0) inner = 0;
    vyr_skia_draw_circle(canvas, cx, cy, radius, with_alpha(colour, weight));
    if (inner > 1) vyr_skia_draw_circle(canvas, cx, cy, inner, colour & 0x00FFFFFFu);
}

void vyr_skia_draw_ripple_anim(VyrCanvas* canvas, float cx, float cy, float max_radius,
                               int64_t elapsed_ms, uint32_t colour) {
    vyr_skia_draw_ripple(canvas, cx, cy, max_radius, (float)elapsed_ms / 350.0f, colour);
}

/* Saves are counted so that the stack stays bounded and pops pair with pushes: once a save is
 * refused (stack full, or the system said no), later saves are refused too and the restores
 * of refused saves do nothing, so every accepted save is undone by its own restore. */
static int save_state(VyrSurface* s) {
    if (s->state_refused == 0 && s->state_depth < VYR_CANVAS_MAX_STATES && vyr_gfx_save(s) == 0) {
        s->state_depth++;
        return 1;
    }
    s->state_refused++;
    return 0;
}

static void restore_state(VyrSurface* s) {
    if (s->state_refused > 0) {
        s->state_refused--;
    } else if (s->state_depth > 0) {
        vyr_gfx_restore(s);
        s->state_depth--;
    }
}

void vyr_skia_save(VyrCanvas* canvas) {
    VyrSurface* s = drawable(canvas);
    if (s != NULL) save_state(s);
}

void vyr_skia_restore(VyrCanvas* canvas) {
    VyrSurface* s = drawable(canvas);
    if (s != NULL) restore_state(s);
}

static void compose(VyrCanvas* canvas, float m11, float m12, float m21, float m22, float dx,
                    float dy) {
    VyrSurface* s = drawable(canvas);
    if (s == NULL) return;
    const float m[6] = {m11, m12, m21, m22, dx, dy};
    if (vyr_gfx_usable(m)) vyr_gfx_transform(s, m);
}

void vyr_skia_translate(VyrCanvas* canvas, float dx, float dy) {
    compose(canvas, 1, 0, 0, 1, dx, dy);
}

void vyr_skia_rotate(VyrCanvas* canvas, float degrees) {
    float a = 3.1415927f * degrees / 180.0f;
    compose(canvas, cosf(a), sinf(a), -sinf(a), cosf(a), 0, 0);
}

void vyr_skia_scale(VyrCanvas* canvas, float sx, float sy) {
    compose(canvas, sx, 0, 0, sy, 0, 0);
}

void vyr_clip_push_rect(VyrCanvas* canvas, float x, float y, float w, float h) {
    VyrSurface* s = drawable(canvas);
    /* A refused save narrows nothing: its pop will not restore, so the clip would stay. */
    if (s == NULL || !save_state(s)) return;
    vyr_gfx_clip_rect(s, whole(x), whole(y), whole(x + w), whole(y + h));
}

void vyr_clip_pop(VyrCanvas* canvas) {
    vyr_skia_restore(canvas);
}
