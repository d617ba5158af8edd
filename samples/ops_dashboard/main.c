/* sample_ops_dashboard: the operations dashboard in a 1200 x 720 window. Clicks switch tabs,
 * run the auto-fix and toggle the two settings; the frame count is printed at the end. */
#include <stdio.h>
#include <stdlib.h>

#include "dashboard.h"

/* Frames to run before ending as if the window were closed: VYR_FRAME_LIMIT when it holds a
 * positive number, else no limit (-1). */
static long long frame_limit(void) {
    const char* text = getenv("VYR_FRAME_LIMIT");
    long long n = text != NULL ? strtoll(text, NULL, 10) : 0;
    return n > 0 ? n : -1;
}

int main(void) {
    rt_ui_init();
    DashboardState state;
    dashboard_init(&state);
    VyrWindow* window = vyr_window_create(
        1200, 720, "Orvala Living Organism & Finance Studio \xE2\x80\x94 Vyr Native GUI");
    if (window == NULL) {
        fputs("Failed to create Orvala window\n", stderr);
        return 1;
    }
    long long limit = frame_limit();
    while (vyr_window_should_close(window) == 0 && state.frames != limit) {
        int64_t start = vyr_time_millis();
        vyr_window_poll_events(window);
        vyr_window_update_click(window);
        vyr_hit_begin_frame();
        VyrCanvas* canvas = vyr_window_canvas(window);
        float mx = (float)vyr_window_mouse_x(window);
        float my = (float)vyr_window_mouse_y(window);
        int32_t clicked = vyr_window_mouse_clicked(window);
        /* The page is drawn before the click is handled: a switch shows from the next frame. */
        dashboard_draw(canvas, &state, vyr_time_millis());
        vyr_window_swap_buffers(window);
        if (clicked) dashboard_click(&state, mx, my, vyr_time_millis());
        state.frames += 1;
        vyr_frame_sleep(start, 16);
    }
    vyr_window_destroy(window);
    printf("Orvala Native UI exited cleanly after %lld frames.\n", (long long)state.frames);
    return 0;
}
