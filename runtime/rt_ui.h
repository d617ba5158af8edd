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

#include <stdbool.h>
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

/* ---- Text and icons ----
 * Text is NUL-terminated UTF-8 (invalid sequences draw as U+FFFD; at most VYR_TEXT_MAX_CHARS
 * characters of a text are measured or drawn) in the sans font of the system ("Segoe UI" on
 * Windows), its top-left corner at (x, y), through the canvas's transform and clip. */

/* Characters of one text that are measured or drawn; the rest is left out. */
#define VYR_TEXT_MAX_CHARS 4096

/* A CSS-style weight (100 to 900) as the nearest font weight in steps of 100: 150 and below
 * give 100, above 850 give 900. */
int32_t vyr_weight_to_fw(int32_t weight);

/* A font handle of the given pixel size and weight (by size when weight is 0 or less: 700 from
 * 22 pixels, 500 from 16, else 400); NULL when no font can be made. Release it with
 * vyr_font_destroy. */
void* vyr_create_font(float size, int32_t weight);

/* Releases a handle of vyr_create_font; NULL is ignored. */
void vyr_font_destroy(void* font);

/* Width in pixels of text at size with the weight by size; 0 for a NULL canvas or text. */
float vyr_measure_text_width(VyrCanvas* canvas, const char* text, float size);

/* Line height: (int)size * 1.25, or 17.5 when size is 0 or less. */
float vyr_measure_text_height(float size);

/* Draws text with the weight by size. */
void vyr_skia_draw_text(VyrCanvas* canvas, const char* text, float x, float y, float size,
                        uint32_t colour);

/* Draws text with a weight (400 when 0 or less) and, when italic is not 0, slanted. */
void vyr_skia_draw_text_ex(VyrCanvas* canvas, const char* text, float x, float y, float size,
                           int32_t weight, int32_t italic, uint32_t colour);

/* Draws text centred in the box (x, y, w, h) by its measured width and line height. */
void vyr_skia_draw_text_centered(VyrCanvas* canvas, const char* text, float x, float y, float w,
                                 float h, float size, uint32_t colour);

/* Draws one icon glyph of the system's icon font at (x, y) in a square of size pixels; where
 * the glyph cannot be drawn, a disc of radius 0.4 * size centred in the square. */
void vyr_skia_draw_icon(VyrCanvas* canvas, uint32_t code_point, float x, float y, float size,
                        uint32_t colour);

/* ---- Widgets ----
 * Immediate-mode widgets in one dark style: each call draws the widget in the state the caller
 * keeps and registers its clickable parts in the frame's hit table; NULL canvas: nothing. */

/* A confirmation dialog centred in a 1200 x 720 surface over an opaque scrim: title (default
 * "Confirmation"), one line of message, and the buttons "Cancel" (cancel_id) and "Confirm"
 * (confirm_id). Nothing unless visible. */
void vyr_ui_draw_modal(VyrCanvas* canvas, const char* title, const char* message, bool visible,
                       int32_t confirm_id, int32_t cancel_id);

/* A dropdown field showing options[selected] (the placeholder, or "Select Option", when
 * selected is out of range), registered as base_id; when open, the list of count options
 * below it, option i registered as base_id + 1 + i. options must hold count texts. */
void vyr_ui_draw_dropdown(VyrCanvas* canvas, float x, float y, float w, float h,
                          const char* placeholder, const char** options, int32_t count,
                          int32_t selected, bool open, int32_t base_id);

/* A table card: a header band with ncols headers, then nrows rows of cells (rows[j][k], "-"
 * where missing) clipped to the card. Columns are col_widths[i] wide (w / ncols when NULL);
 * headers and col_widths must hold ncols entries. Registers nothing. */
void vyr_ui_draw_data_table(VyrCanvas* canvas, float x, float y, float w, float h,
                            const char** headers, int32_t ncols, const char*** rows, int32_t nrows,
                            const float* col_widths);

/* A toast at the bottom of a 1200 x 720 surface with an accent by kind (1 success, 2 warning,
 * 3 error, else info); nothing for NULL text or opacity 0.01 or less. */
void vyr_ui_draw_toast(VyrCanvas* canvas, const char* text, int32_t kind, float opacity);

/* ---- Windows ---- */

/* A visible top-level window with a client area of width x height (800 or 600 when 0 or less)
 * titled title ("Vyr Material App" when NULL), and a back buffer of the same size cleared to
 * black. The caller frees it with vyr_window_destroy. NULL when no window can be made (no
 * display, out of memory). */
VyrWindow* vyr_window_create(int32_t width, int32_t height, const char* title);

/* Frees the back buffer, closes the native window when it is still open and frees the
 * record; NULL is ignored. The handle must not be used afterwards. */
void vyr_window_destroy(VyrWindow* win);

/* Handles every pending event of the calling thread's windows without waiting: input fields
 * take the latest state, a close request sets `should_close` and closes the native window
 * (the record stays valid until vyr_window_destroy). `win` is not read. */
void vyr_window_poll_events(VyrWindow* win);

/* Copies the whole back buffer to the window; the back buffer keeps its content. Nothing for
 * NULL or a closed window. */
void vyr_window_swap_buffers(VyrWindow* win);

/* Sets the caption from 8-bit text; nothing for NULL window or title. */
void vyr_window_set_title(VyrWindow* win, const char* title);

/* ---- Frame services ---- */

/* Start-up hook; does nothing. */
void rt_ui_init(void);

/* Accessors of a window's state; a NULL window reads as closed (1) and everything else as 0
 * or NULL. */
int32_t vyr_window_should_close(VyrWindow* win);
VyrCanvas* vyr_window_canvas(VyrWindow* win);
int32_t vyr_window_width(VyrWindow* win);
int32_t vyr_window_height(VyrWindow* win);
int32_t vyr_window_mouse_x(VyrWindow* win);
int32_t vyr_window_mouse_y(VyrWindow* win);
int32_t vyr_window_mouse_down(VyrWindow* win);

/* The virtual-key code of the last key press, once: the field is cleared as it is read. */
int32_t vyr_window_last_key(VyrWindow* win);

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
