/* The window layer: an off-screen 32-bit drawing surface with a canvas of opaque, aliased
 * primitives, a clip and state stack with world transforms, the per-frame hit table, click
 * edges and frame pacing. Immediate mode: a program draws a whole frame each time and reacts
 * to the hit ids of what it drew.
 *
 * Colours are 0xAARRGGBB; every primitive draws the red, green and blue bytes opaque and
 * ignores the alpha byte. Geometry is in float pixels, truncated toward zero to whole pixels;
 * non-finite and huge values are clamped first. Every primitive is clipped to the surface and
 * to the clip region, and does nothing for a NULL canvas or a surface that could not be made. */
#ifndef VYR_RT_UI_H
#define VYR_RT_UI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The back buffer: width x height pixels, rows top-down, each pixel the bytes blue, green,
 * red and an unused fourth byte. Made by vyr_skia_surface_create, freed by
 * vyr_skia_surface_destroy. `memory_dc`, `dib` and `old_bitmap` are the system's drawing
 * handles (on Linux `memory_dc` is the runtime's own drawing state); `pixels` is NULL when
 * the surface could not be made, and then every primitive on it does nothing. */
typedef struct VyrSurface {
    int32_t width;
    int32_t height;
    void* memory_dc;
    void* dib;
    void* old_bitmap;
    void* pixels;
    /* Private to the runtime: saved drawing states on the stack, and saves refused because
     * the stack was full (each refused save is matched by one restore that does nothing). */
    int32_t state_depth;
    int32_t state_refused;
} VyrSurface;

/* The drawing handle over a surface; it does not own the surface and must not outlive it. */
typedef struct VyrCanvas {
    VyrSurface* surface;
} VyrCanvas;

/* A top-level window with its input state and back buffer. `hwnd` and `hdc` are the system's
 * handles. `prev_down`, `clicked` and `released` are kept by vyr_window_update_click. */
typedef struct VyrWindow {
    void* hwnd;
    void* hdc;
    int32_t width;
    int32_t height;
    int32_t should_close;
    int32_t mouse_x;
    int32_t mouse_y;
    int32_t mouse_down;
    int32_t prev_down;
    int32_t clicked;
    int32_t released;
    int32_t last_key;
    VyrSurface* surface;
    VyrCanvas* canvas;
} VyrWindow;

/* One clickable rectangle of the current frame's hit table. */
typedef struct VyrHitRect {
    float x, y, w, h;
    int32_t id;
} VyrHitRect;

/* Largest width or height of a surface; larger requests make a surface without pixels. */
#define VYR_SURFACE_MAX_SIDE 16384
/* Deepest nesting of saved drawing states (saves and clip pushes together). */
#define VYR_CANVAS_MAX_STATES 256
/* Entries of the hit table; further registrations in a frame are dropped. */
#define VYR_HIT_CAPACITY 256

/* ---- Surface and canvas ---- */

/* A new surface of w x h pixels (800 or 600 when w or h is 0 or less), cleared to black; the
 * caller frees it with vyr_skia_surface_destroy. NULL only when the record cannot be
 * allocated; a size over VYR_SURFACE_MAX_SIDE or a refused buffer gives pixels == NULL. */
VyrSurface* vyr_skia_surface_create(int32_t w, int32_t h);

/* Frees the surface and its system objects; NULL is ignored. */
void vyr_skia_surface_destroy(VyrSurface* surface);

/* A canvas over surface (NULL for a NULL surface); freed by vyr_skia_canvas_destroy. */
VyrCanvas* vyr_skia_canvas_create(VyrSurface* surface);

/* Frees the canvas record only, never the surface; NULL is ignored. */
void vyr_skia_canvas_destroy(VyrCanvas* canvas);

/* ---- Primitives ---- */

/* Pixels from ((int)x, (int)y) to ((int)(x + w), (int)(y + h)), right and bottom excluded. */
void vyr_skia_draw_rect(VyrCanvas* canvas, float x, float y, float w, float h, uint32_t colour);

/* A rectangle of w x h pixels at (x, y) with corners of the given radius (clamped to half the
 * shorter side). */
void vyr_skia_draw_rounded_rect(VyrCanvas* canvas, float x, float y, float w, float h, float radius,
                                uint32_t colour);

/* A disc of radius r about (cx, cy); nothing when r is 0 or less. */
void vyr_skia_draw_circle(VyrCanvas* canvas, float cx, float cy, float r, uint32_t colour);

/* A vertical gradient from the top colour on the top row toward the bottom colour; nothing
 * when w or h is 0 or less. */
void vyr_skia_draw_gradient_rect(VyrCanvas* canvas, float x, float y, float w, float h,
                                 uint32_t top, uint32_t bottom);

/* A drop shadow under the box: up to nine rounded rectangles, the largest first; nothing when
 * blur is 0 or less. */
void vyr_skia_draw_shadow(VyrCanvas* canvas, float x, float y, float w, float h, float radius,
                          float blur, uint32_t colour);

/* A glow around the box: eight rounded rectangles grown by glow * i / 8, the largest first;
 * nothing when glow is 0 or less. Draw the glowing shape itself afterwards. */
void vyr_skia_draw_glow(VyrCanvas* canvas, float x, float y, float w, float h, float radius,
                        float glow, uint32_t colour);

/* A press ripple at progress 0 to 1 (clamped): a disc of radius max_radius * progress with a
 * hole cut in the same colour; nothing once it has faded. */
void vyr_skia_draw_ripple(VyrCanvas* canvas, float cx, float cy, float max_radius, float progress,
                          uint32_t colour);

/* vyr_skia_draw_ripple at progress elapsed_ms / 350. */
void vyr_skia_draw_ripple_anim(VyrCanvas* canvas, float cx, float cy, float max_radius,
                               int64_t elapsed_ms, uint32_t colour);

/* A line from ((int)x1, (int)y1) to ((int)x2, (int)y2) of (int)width pixels (1 when width is
 * 1 or less); a 1-pixel line leaves out its last point. */
void vyr_skia_draw_line(VyrCanvas* canvas, float x1, float y1, float x2, float y2, float width,
                        uint32_t colour);

/* vyr_skia_draw_rect over the whole surface (through the current transform and clip). */
void vyr_skia_fill(VyrCanvas* canvas, uint32_t colour);

/* ---- Drawing state ---- */

/* Pushes the drawing state (world transform, clip region); at most VYR_CANVAS_MAX_STATES deep,
 * a save beyond that is refused and its restore does nothing. */
void vyr_skia_save(VyrCanvas* canvas);

/* Pops the most recent state; nothing when none is saved. */
void vyr_skia_restore(VyrCanvas* canvas);

/* The three transforms multiply the current world transform on the right (row vectors:
 * x' = x * m11 + y * m21 + dx): the new operation acts after the earlier ones, about the
 * surface origin. Non-finite arguments, and a transform that would flatten the plane, are
 * ignored. */
void vyr_skia_translate(VyrCanvas* canvas, float dx, float dy);
/* Turns by degrees, clockwise on the y-down surface. */
void vyr_skia_rotate(VyrCanvas* canvas, float degrees);
void vyr_skia_scale(VyrCanvas* canvas, float sx, float sy);

/* Saves the drawing state (as vyr_skia_save) and narrows the clip region to the rectangle
 * from ((int)x, (int)y) to ((int)(x + w), (int)(y + h)). */
void vyr_clip_push_rect(VyrCanvas* canvas, float x, float y, float w, float h);

/* Restores the most recent saved state, whether a clip push or a save made it. */
void vyr_clip_pop(VyrCanvas* canvas);

/* ---- Frame services ---- */

/* Start-up hook; does nothing. */
void rt_ui_init(void);

/* Once per frame after pumping messages: `clicked` is 1 on a press edge, `released` on a
 * release edge, compared with the previous call. NULL is ignored. */
void vyr_window_update_click(VyrWindow* win);

/* `clicked` and `released` of the last vyr_window_update_click; 0 for NULL. */
int32_t vyr_window_mouse_clicked(VyrWindow* win);
int32_t vyr_window_mouse_released(VyrWindow* win);

/* Empties the hit table. */
void vyr_hit_begin_frame(void);

/* Appends a rectangle to the hit table (dropped when the table is full); returns id. */
int32_t vyr_hit_register(float x, float y, float w, float h, int32_t id);

/* The id of the most recently registered rectangle containing (x, y) (left and top edges
 * inside, right and bottom outside), or -1. */
int32_t vyr_hit_test(float x, float y);

/* 1 when win saw a click this frame and the mouse position hit-tests as id, else 0. */
int32_t vyr_hit_clicked(VyrWindow* win, int32_t id);

/* Milliseconds of a monotonic clock (the system's tick count). */
int64_t vyr_time_millis(void);

/* Sleeps out the rest of a frame of frame_ms milliseconds that started at frame_start_ms
 * (a vyr_time_millis value); never longer than frame_ms, at once when the frame is over. */
void vyr_frame_sleep(int64_t frame_start_ms, int64_t frame_ms);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_UI_H */
