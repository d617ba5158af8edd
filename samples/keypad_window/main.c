/* sample_keypad_window: a 29-key scientific calculator in a 440 x 660 window. It hit-tests its
 * own key table on each click edge and draws the whole keypad every frame. */
#include <stdio.h>
#include <stdlib.h>

#include "keypad.h"

/* Frames to run before ending as if the window were closed: VYR_FRAME_LIMIT when it holds a
 * positive number, else no limit (-1). */
static long long frame_limit(void) {
    const char* text = getenv("VYR_FRAME_LIMIT");
    long long n = text != NULL ? strtoll(text, NULL, 10) : 0;
    return n > 0 ? n : -1;
}

int main(void) {
    VyrWindow* window =
        vyr_window_create(440, 660, "Vyr Scientific Calculator \xE2\x80\x94 Material Design 3");
    if (window == NULL) {
        fputs("Failed to create Win32 native window!\n", stderr);
        return 1;
    }
    puts("==================================================");
    puts("\xF0\x9F\x9A\x80 Vyr Native Win32 Scientific Calculator Running!");
    puts("\xE2\x80\xA2 Window Surface: 440x660 @ 120 FPS");
    puts("\xE2\x80\xA2 Material Design 3 Canvas");
    puts("==================================================");
    fflush(stdout);

    KeypadState state;
    keypad_reset(&state);
    long long limit = frame_limit();
    for (long long frame = 0; vyr_window_should_close(window) == 0 && frame != limit; frame++) {
        int64_t start = vyr_time_millis();
        vyr_window_poll_events(window);
        vyr_window_update_click(window);
        float mx = (float)vyr_window_mouse_x(window);
        float my = (float)vyr_window_mouse_y(window);
        if (vyr_window_mouse_clicked(window)) {
            int32_t id = keypad_key_at(mx, my);
            if (id >= 0) keypad_press(&state, id);
        }
        keypad_draw(vyr_window_canvas(window), &state, mx, my);
        vyr_window_swap_buffers(window);
        vyr_frame_sleep(start, 16);
    }
    vyr_window_destroy(window);
    return 0;
}
