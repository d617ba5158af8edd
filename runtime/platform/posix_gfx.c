/* The runtime's own rasterizer for the back buffer on systems without the Windows graphics
 * interface. It follows the same rules: shapes are opaque and aliased, a pixel belongs to a
 * shape when its centre does, rectangles leave out their right and bottom edges, shapes drawn
 * without an outline (rounded rectangles, ellipses) stop one pixel short of their box's right
 * and bottom sides, and 1-pixel lines leave out their last point.
 *
 * Every shape is a convex union of pieces (rectangles, ellipses, quadrilaterals) in logical
 * coordinates. Each device row inside the clip is mapped back through the inverse world
 * transform onto a line in logical space, each piece gives the interval of that line it
 * covers, and the union of the intervals is filled. So rotated and scaled shapes are filled
 * exactly as their outlines say, and no work is spent outside the clip. */
#include "posix_gfx.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "vyr_gfx.h"

typedef struct GfxState {
    float m[6];         /* world transform, row vectors: {m11, m12, m21, m22, dx, dy} */
    int cl, ct, cr, cb; /* clip in device pixels, cl <= x < cr, ct <= y < cb */
} GfxState;

typedef struct GfxDc {
    GfxState cur;
    int depth;
    GfxState saved[VYR_CANVAS_MAX_STATES];
} GfxDc;

enum PieceKind { PIECE_RECT, PIECE_ELLIPSE, PIECE_QUAD };

/* RECT: x0 <= u < x1, y0 <= v < y1. ELLIPSE: centre (x0, y0), radii x1, y1.
 * QUAD: n[i].p <= c[i] for four half-planes. */
typedef struct Piece {
    enum PieceKind kind;
    double x0, y0, x1, y1;
    double nx[4], ny[4], c[4];
} Piece;

/* How a covered pixel gets its colour: one colour, or a vertical blend over logical rows. */
typedef struct Paint {
    uint32_t colour;
    int gradient;
    uint32_t bottom;
    double top_v, height_v;
} Paint;

static GfxDc* dc_of(VyrSurface* s) {
    return (GfxDc*)s->memory_dc;
}

int vyr_gfx_surface_init(VyrSurface* s) {
    size_t count = (size_t)s->width * (size_t)s->height;
    s->pixels = calloc(count, 4);
    s->memory_dc = calloc(1, sizeof(GfxDc));
    if (s->pixels == NULL || s->memory_dc == NULL) {
        vyr_gfx_surface_release(s);
        return -1;
    }
    GfxDc* dc = dc_of(s);
    dc->cur = (GfxState){{1, 0, 0, 1, 0, 0}, 0, 0, s->width, s->height};
    return 0;
}

void vyr_gfx_surface_release(VyrSurface* s) {
    free(s->pixels);
    free(s->memory_dc);
    s->pixels = NULL;
    s->memory_dc = NULL;
}

static void put_span(VyrSurface* s, int y, int x0, int x1, uint32_t colour) {
    uint8_t* row = (uint8_t*)s->pixels + (size_t)y * (size_t)s->width * 4;
    for (int x = x0; x < x1; x++) {
        uint8_t* p = row + (size_t)x * 4;
        p[0] = (uint8_t)colour;
        p[1] = (uint8_t)(colour >> 8);
        p[2] = (uint8_t)(colour >> 16);
        p[3] = 0;
    }
}

/* The colour of a gradient at logical row position v: the top colour on the first row,
 * blending linearly toward the bottom colour, in 16-bit channels as the vertices carry them. */
static uint32_t gradient_at(const Paint* paint, double v) {
    double f = (v - paint->top_v - 0.5) / paint->height_v;
    if (f < 0) f = 0;
    if (f > 1) f = 1;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double a = (double)((paint->colour >> shift) & 0xFF) * 256.0;
        double b = (double)((paint->bottom >> shift) & 0xFF) * 256.0;
        uint32_t channel = (uint32_t)(a + (b - a) * f) >> 8;
        out |= (channel & 0xFF) << shift;
    }
    return out;
}

/* The interval [*lo, *hi] of X (device x along the row) where u0 + X du, v0 + X dv lies in
 * the piece; 0 when it misses. */
static int piece_interval(const Piece* p, double u0, double du, double v0, double dv, double* lo,
                          double* hi) {
    double a = -INFINITY, b = INFINITY;
    if (p->kind == PIECE_ELLIPSE) {
        if (p->x1 <= 0 || p->y1 <= 0) return 0;
        double pu = (u0 - p->x0) / p->x1, pv = (v0 - p->y0) / p->y1;
        double qu = du / p->x1, qv = dv / p->y1;
        double qa = qu * qu + qv * qv, qb = 2 * (pu * qu + pv * qv), qc = pu * pu + pv * pv - 1;
        double disc = qb * qb - 4 * qa * qc;
        if (qa <= 0 || disc < 0) return 0;
        double root = sqrt(disc);
        *lo = (-qb - root) / (2 * qa);
        *hi = (-qb + root) / (2 * qa);
        return 1;
    }
    /* Both rectangles and quadrilaterals are intersections of half-planes k0 + X k1 <= c. */
    double k0[4], k1[4], c[4];
    if (p->kind == PIECE_RECT) {
        /* u >= x0, u <= x1, v >= y0, v <= y1 */
        double rk0[4] = {-u0, u0, -v0, v0}, rk1[4] = {-du, du, -dv, dv};
        double rc[4] = {-p->x0, p->x1, -p->y0, p->y1};
        for (int i = 0; i < 4; i++) k0[i] = rk0[i], k1[i] = rk1[i], c[i] = rc[i];
        /* Right and bottom edges are outside where the row runs along them. */
        if (du == 0 && !(u0 >= p->x0 && u0 < p->x1)) return 0;
        if (dv == 0 && !(v0 >= p->y0 && v0 < p->y1)) return 0;
    } else {
        for (int i = 0; i < 4; i++) {
            k0[i] = p->nx[i] * u0 + p->ny[i] * v0;
            k1[i] = p->nx[i] * du + p->ny[i] * dv;
            c[i] = p->c[i];
        }
    }
    for (int i = 0; i < 4; i++) {
        if (k1[i] == 0) {
            if (k0[i] > c[i]) return 0;
        } else if (k1[i] > 0) {
            b = fmin(b, (c[i] - k0[i]) / k1[i]);
        } else {
            a = fmax(a, (c[i] - k0[i]) / k1[i]);
        }
    }
    if (a > b) return 0;
    *lo = a;
    *hi = b;
    return 1;
}

/* The logical bounding box of the pieces. */
static void pieces_bounds(const Piece* pieces, int n, double box[4]) {
    box[0] = box[1] = INFINITY;
    box[2] = box[3] = -INFINITY;
    for (int i = 0; i < n; i++) {
        const Piece* p = &pieces[i];
        double b[4];
        if (p->kind == PIECE_RECT) {
            b[0] = p->x0, b[1] = p->y0, b[2] = p->x1, b[3] = p->y1;
        } else if (p->kind == PIECE_ELLIPSE) {
            b[0] = p->x0 - p->x1, b[1] = p->y0 - p->y1, b[2] = p->x0 + p->x1, b[3] = p->y0 + p->y1;
        } else {
            b[0] = p->x0, b[1] = p->y0, b[2] = p->x1, b[3] = p->y1; /* set by the maker */
        }
        box[0] = fmin(box[0], b[0]), box[1] = fmin(box[1], b[1]);
        box[2] = fmax(box[2], b[2]), box[3] = fmax(box[3], b[3]);
    }
}

static int clamp_int(double v, int lo, int hi) {
    if (!(v > lo)) return lo;
    if (v > hi) return hi;
    return (int)v;
}

/* Fills the union of the pieces, seen through the world transform and cut by the clip. */
static void fill_shape(VyrSurface* s, const Piece* pieces, int n, const Paint* paint) {
    const GfxState* st = &dc_of(s)->cur;
    double m11 = st->m[0], m12 = st->m[1], m21 = st->m[2], m22 = st->m[3];
    double dx = st->m[4], dy = st->m[5];
    double det = m11 * m22 - m12 * m21;
    if (det == 0 || st->cl >= st->cr || st->ct >= st->cb) return;

    /* Device rows the shape can reach: the transformed corners of its logical box. */
    double box[4];
    pieces_bounds(pieces, n, box);
    double ymin = INFINITY, ymax = -INFINITY;
    for (int i = 0; i < 4; i++) {
        double u = box[(i & 1) ? 2 : 0], v = box[(i & 2) ? 3 : 1];
        double y = u * m12 + v * m22 + dy;
        ymin = fmin(ymin, y), ymax = fmax(ymax, y);
    }
    int row0 = clamp_int(floor(ymin) - 1, st->ct, st->cb);
    int row1 = clamp_int(ceil(ymax) + 1, st->ct, st->cb);

    /* Logical point of device (X, Y): u = ((X - dx) m22 - (Y - dy) m21) / det,
     * v = ((Y - dy) m11 - (X - dx) m12) / det; along a row it moves by (du, dv) per pixel. */
    double du = m22 / det, dv = -m12 / det;
    for (int y = row0; y < row1; y++) {
        /* Sampled just below the centre, so a row exactly on a slanted or round edge falls to
         * one side the same way everywhere. */
        double yy = y + 0.5 + 1e-6 - dy;
        double u0 = (-dx * m22 - yy * m21) / det, v0 = (yy * m11 + dx * m12) / det;
        double lo = INFINITY, hi = -INFINITY;
        for (int i = 0; i < n; i++) {
            double a, b;
            if (piece_interval(&pieces[i], u0, du, v0, dv, &a, &b)) {
                lo = fmin(lo, a), hi = fmax(hi, b);
            }
        }
        if (!(lo <= hi)) continue;
        /* Pixels whose centres x + 0.5 lie in [lo, hi). */
        int x0 = clamp_int(ceil(lo - 0.5), st->cl, st->cr);
        int x1 = clamp_int(ceil(hi - 0.5), st->cl, st->cr);
        if (!paint->gradient) {
            if (x0 < x1) put_span(s, y, x0, x1, paint->colour);
            continue;
        }
        for (int x = x0; x < x1; x++) {
            put_span(s, y, x, x + 1, gradient_at(paint, v0 + (x + 0.5) * dv));
        }
    }
}

static Piece rect_piece(double l, double t, double r, double b) {
    return (Piece){.kind = PIECE_RECT, .x0 = l, .y0 = t, .x1 = r, .y1 = b};
}

static Piece ellipse_piece(double cx, double cy, double rx, double ry) {
    return (Piece){.kind = PIECE_ELLIPSE, .x0 = cx, .y0 = cy, .x1 = rx, .y1 = ry};
}

void vyr_gfx_fill_rect(VyrSurface* s, int l, int t, int r, int b, uint32_t colour) {
    Piece p = rect_piece(l, t, r, b);
    fill_shape(s, &p, 1, &(Paint){.colour = colour});
}

void vyr_gfx_round_rect(VyrSurface* s, int l, int t, int r, int b, int ew, int eh,
                        uint32_t colour) {
    /* The filled area spans [l, r - 1) x [t, b - 1); the corners are quarter ellipses. */
    double right = r - 1, bottom = b - 1, rx = ew / 2.0, ry = eh / 2.0;
    Piece p[6] = {
        rect_piece(l + rx, t, right - rx, bottom),  rect_piece(l, t + ry, right, bottom - ry),
        ellipse_piece(l + rx, t + ry, rx, ry),      ellipse_piece(right - rx, t + ry, rx, ry),
        ellipse_piece(l + rx, bottom - ry, rx, ry), ellipse_piece(right - rx, bottom - ry, rx, ry),
    };
    fill_shape(s, p, (rx > 0 && ry > 0) ? 6 : 2, &(Paint){.colour = colour});
}

void vyr_gfx_ellipse(VyrSurface* s, int l, int t, int r, int b, uint32_t colour) {
    double rx = (r - 1 - l) / 2.0, ry = (b - 1 - t) / 2.0;
    if (rx <= 0 || ry <= 0) return;
    Piece p = ellipse_piece(l + rx, t + ry, rx, ry);
    fill_shape(s, &p, 1, &(Paint){.colour = colour});
}

void vyr_gfx_gradient_v(VyrSurface* s, int l, int t, int r, int b, uint32_t top, uint32_t bottom) {
    Piece p = rect_piece(l, t, r, b);
    Paint paint = {.colour = top, .gradient = 1, .bottom = bottom, .top_v = t, .height_v = b - t};
    fill_shape(s, &p, 1, &paint);
}

/* The device point of a logical point, rounded to the nearest pixel. */
static void to_device(const GfxState* st, double u, double v, long long* x, long long* y) {
    const float* m = st->m;
    double fx = u * m[0] + v * m[2] + m[4], fy = u * m[1] + v * m[3] + m[5];
    /* Far beyond any surface is as good as the limit, and keeps the step arithmetic exact. */
    fx = fmax(-1e9, fmin(1e9, fx)), fy = fmax(-1e9, fmin(1e9, fy));
    *x = (long long)floor(fx + 0.5);
    *y = (long long)floor(fy + 0.5);
}

static long long floor_div(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

/* A 1-pixel line in device space from (x1, y1) to (x2, y2) without its last point: along the
 * longer axis every step sets one pixel at the nearest position on the other axis. Only the
 * steps inside the clip are visited. */
static void thin_line(VyrSurface* s, long long x1, long long y1, long long x2, long long y2,
                      uint32_t colour) {
    const GfxState* st = &dc_of(s)->cur;
    long long ddx = x2 - x1, ddy = y2 - y1;
    int x_major = llabs(ddx) >= llabs(ddy);
    long long steps = x_major ? llabs(ddx) : llabs(ddy);
    if (steps == 0) return;
    long long major0 = x_major ? x1 : y1, dir = (x_major ? ddx : ddy) > 0 ? 1 : -1;
    long long minor0 = x_major ? y1 : x1, dminor = x_major ? ddy : ddx;
    long long lo = x_major ? st->cl : st->ct, hi = x_major ? st->cr : st->cb;
    /* Steps i with lo <= major0 + dir * i < hi. */
    long long i0 = dir > 0 ? lo - major0 : major0 - (hi - 1);
    long long i1 = dir > 0 ? hi - 1 - major0 : major0 - lo;
    if (i0 < 0) i0 = 0;
    if (i1 > steps - 1) i1 = steps - 1;
    for (long long i = i0; i <= i1; i++) {
        long long major = major0 + dir * i;
        long long minor = minor0 + floor_div(2 * i * dminor + steps, 2 * steps);
        long long x = x_major ? major : minor, y = x_major ? minor : major;
        if (x >= st->cl && x < st->cr && y >= st->ct && y < st->cb) {
            put_span(s, (int)y, (int)x, (int)x + 1, colour);
        }
    }
}

/* The quadrilateral of a stroke of half-width hw along p1 -> p2 (length len > 0). */
static Piece stroke_piece(double x1, double y1, double x2, double y2, double len, double hw) {
    double ex = (x2 - x1) / len, ey = (y2 - y1) / len, nx = -ey, ny = ex;
    Piece p = {.kind = PIECE_QUAD};
    double n[4][2] = {{nx, ny}, {-nx, -ny}, {-ex, -ey}, {ex, ey}};
    double c[4] = {nx * x1 + ny * y1 + hw, -(nx * x1 + ny * y1) + hw, -(ex * x1 + ey * y1),
                   ex * x2 + ey * y2};
    for (int i = 0; i < 4; i++) p.nx[i] = n[i][0], p.ny[i] = n[i][1], p.c[i] = c[i];
    p.x0 = fmin(x1, x2) - hw, p.y0 = fmin(y1, y2) - hw;
    p.x1 = fmax(x1, x2) + hw, p.y1 = fmax(y1, y2) + hw;
    return p;
}

void vyr_gfx_line(VyrSurface* s, int x1, int y1, int x2, int y2, int width, uint32_t colour) {
    const GfxState* st = &dc_of(s)->cur;
    if (width <= 1) {
        long long dx1, dy1, dx2, dy2;
        to_device(st, x1, y1, &dx1, &dy1);
        to_device(st, x2, y2, &dx2, &dy2);
        thin_line(s, dx1, dy1, dx2, dy2, colour);
        return;
    }
    /* A wide pen strokes in logical space through the pixel centres, with round ends. */
    double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5, hw = width / 2.0;
    double len = hypot(bx - ax, by - ay);
    Piece p[3] = {ellipse_piece(ax, ay, hw, hw), ellipse_piece(bx, by, hw, hw)};
    int n = 2;
    if (len > 0) p[n++] = stroke_piece(ax, ay, bx, by, len, hw);
    fill_shape(s, p, n, &(Paint){.colour = colour});
}

int vyr_gfx_save(VyrSurface* s) {
    GfxDc* dc = dc_of(s);
    if (dc->depth >= VYR_CANVAS_MAX_STATES) return -1;
    dc->saved[dc->depth++] = dc->cur;
    return 0;
}

void vyr_gfx_restore(VyrSurface* s) {
    GfxDc* dc = dc_of(s);
    if (dc->depth > 0) dc->cur = dc->saved[--dc->depth];
}

void vyr_gfx_transform(VyrSurface* s, const float m[6]) {
    GfxState* st = &dc_of(s)->cur;
    float product[6];
    vyr_gfx_multiply(st->m, m, product);
    if (vyr_gfx_usable(product)) memcpy(st->m, product, sizeof product);
}

void vyr_gfx_clip_rect(VyrSurface* s, int l, int t, int r, int b) {
    GfxState* st = &dc_of(s)->cur;
    /* The device box of the transformed rectangle, rounded to whole pixels. */
    double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
    for (int i = 0; i < 4; i++) {
        double u = (i & 1) ? r : l, v = (i & 2) ? b : t;
        double x = u * st->m[0] + v * st->m[2] + st->m[4];
        double y = u * st->m[1] + v * st->m[3] + st->m[5];
        xmin = fmin(xmin, x), xmax = fmax(xmax, x), ymin = fmin(ymin, y), ymax = fmax(ymax, y);
    }
    int cl = clamp_int(floor(xmin + 0.5), st->cl, st->cr);
    int cr = clamp_int(floor(xmax + 0.5), cl, st->cr);
    int ct = clamp_int(floor(ymin + 0.5), st->ct, st->cb);
    int cb = clamp_int(floor(ymax + 0.5), ct, st->cb);
    st->cl = cl, st->cr = cr, st->ct = ct, st->cb = cb;
}

void vyr_gfx_posix_view(VyrSurface* s, float m[6], int clip[4]) {
    const GfxState* st = &dc_of(s)->cur;
    memcpy(m, st->m, sizeof st->m);
    clip[0] = st->cl, clip[1] = st->ct, clip[2] = st->cr, clip[3] = st->cb;
}

void vyr_gfx_posix_blend(VyrSurface* s, int x, int y, uint32_t colour, unsigned coverage) {
    uint8_t* p = (uint8_t*)s->pixels + ((size_t)y * (size_t)s->width + (size_t)x) * 4;
    for (int i = 0; i < 3; i++) {
        unsigned src = (colour >> (8 * i)) & 0xFF;
        p[i] = (uint8_t)((src * coverage + p[i] * (255 - coverage) + 127) / 255);
    }
}
