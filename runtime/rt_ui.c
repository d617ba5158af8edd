/* Per-frame services of the window layer: the window record's accessors, click edges, the
 * process-wide hit table, the millisecond clock and frame pacing. The hit table is unlocked process
 * state: all window calls come from the thread that owns the windows. */
#include "rt_ui.h"

#include <stddef.h>

#include "platform/vyr_sys.h"

static VyrHitRect g_hit_rects[VYR_HIT_CAPACITY];
static int32_t g_hit_count;

void rt_ui_init(void) {}

int32_t vyr_window_should_close(VyrWindow* win) {
    return win == NULL ? 1 : win->should_close;
}

VyrCanvas* vyr_window_canvas(VyrWindow* win) {
    return win == NULL ? NULL : win->canvas;
}

int32_t vyr_window_width(VyrWindow* win) {
    return win == NULL ? 0 : win->width;
}

int32_t vyr_window_height(VyrWindow* win) {
    return win == NULL ? 0 : win->height;
}

int32_t vyr_window_mouse_x(VyrWindow* win) {
    return win == NULL ? 0 : win->mouse_x;
}

int32_t vyr_window_mouse_y(VyrWindow* win) {
    return win == NULL ? 0 : win->mouse_y;
}

int32_t vyr_window_mouse_down(VyrWindow* win) {
    return win == NULL ? 0 : win->mouse_down;
}

int32_t vyr_window_last_key(VyrWindow* win) {
    if (win == NULL) return 0;
    int32_t key = win->last_key;
    win->last_key = 0;
    return key;
}

void vyr_window_update_click(VyrWindow* win) {
    if (win == NULL) return;
    int32_t down = win->mouse_down;
    int32_t before = win->prev_down;
    win->clicked = (down == 1 && before == 0) ? 1 : 0;
    win->released = (before == 1 && down == 0) ? 1 : 0;
    win->prev_down = down;
}

int32_t vyr_window_mouse_clicked(VyrWindow* win) {
    return win == NULL ? 0 : win->clicked;
}

int32_t vyr_window_mouse_released(VyrWindow* win) {
    return win == NULL ? 0 : win->released;
}

void vyr_hit_begin_frame(void) {
    g_hit_count = 0;
}

int32_t vyr_hit_register(float x, float y, float w, float h, int32_t id) {
    if (g_hit_count < VYR_HIT_CAPACITY) {
        g_hit_rects[g_hit_count] = (VyrHitRect){x, y, w, h, id};
        g_hit_count++;
    }
    return id;
}

int32_t vyr_hit_test(float x, float y) {
    /* From the top: the rectangle registered last was drawn last and lies on top. The
     * comparisons are false for NaN, so a NaN point or rectangle hits nothing. */
    for (int32_t i = g_hit_count - 1; i >= 0; i--) {
        const VyrHitRect* r = &g_hit_rects[i];
        if (x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h) return r->id;
    }
    return -1;
}

int32_t vyr_hit_clicked(VyrWindow* win, int32_t id) {
    if (win == NULL || win->clicked != 1) return 0;
    return vyr_hit_test((float)win->mouse_x, (float)win->mouse_y) == id ? 1 : 0;
}

int64_t vyr_time_millis(void) {
    return vyr_sys_monotonic_ns() / 1000000;
}

void vyr_frame_sleep(int64_t frame_start_ms, int64_t frame_ms) {
    if (frame_ms <= 0) return;
    int64_t elapsed;
    if (__builtin_sub_overflow(vyr_time_millis(), frame_start_ms, &elapsed)) return;
    if (elapsed >= frame_ms) return;
    /* A start in the future (a wrong or foreign clock value) still waits one frame at most. */
    int64_t rest = elapsed < 0 ? frame_ms : frame_ms - elapsed;
    if (rest > INT32_MAX) rest = INT32_MAX;
    vyr_sys_sleep_ms((int)rest);
}
