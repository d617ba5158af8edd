// The per-frame services of the window layer: the hit table, click edges, the clock and frame
// pacing. Windows are records made by hand here; nothing opens on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "rt_ui.h"

namespace {

struct Rect {
    float x, y, w, h;
    int32_t id;
};

TEST(UiHitTable, LastRegisteredWinsAndEdgesFollowTheRule) {
    const Rect rects[] = {
        {0, 0, 100, 100, 1},   {50, 50, 100, 100, 2},  // overlaps 1, registered later: on top
        {200, 0, 0, 10, 3},                            // zero width contains nothing
        {300, 0, 10, -10, 4},                          // negative height contains nothing
        {10.5f, 400, 5, 5, 5},
    };
    struct Probe {
        float x, y;
        int32_t want;
    } probes[] = {
        {75, 75, 2},      {25, 25, 1},         {0, 0, 1},
        {99.9f, 10, 1},   {100, 10, -1},       {10, 100, -1},
        {150, 75, -1},    {149.9f, 149.9f, 2}, {50, 50, 2},
        {200, 5, -1},     {305, -5, -1},       {10.5f, 400, 5},
        {10.4f, 400, -1}, {15.5f, 402, -1},    {std::numeric_limits<float>::quiet_NaN(), 10, -1},
    };
    vyr_hit_begin_frame();
    for (const Rect& r : rects) EXPECT_EQ(vyr_hit_register(r.x, r.y, r.w, r.h, r.id), r.id);
    for (const Probe& p : probes) EXPECT_EQ(vyr_hit_test(p.x, p.y), p.want) << p.x << "," << p.y;

    vyr_hit_begin_frame();
    for (const Probe& p : probes) EXPECT_EQ(vyr_hit_test(p.x, p.y), -1) << p.x << "," << p.y;
}

TEST(UiHitTable, TheTableHoldsTwoHundredFiftySixRectangles) {
    vyr_hit_begin_frame();
    for (int i = 0; i < VYR_HIT_CAPACITY; i++) vyr_hit_register(float(i) * 10, 0, 10, 10, i);
    EXPECT_EQ(vyr_hit_register(5000, 0, 10, 10, 999), 999);  // dropped, id still returned
    EXPECT_EQ(vyr_hit_test(5005, 5), -1);
    EXPECT_EQ(vyr_hit_test(2555, 5), 255);
    EXPECT_EQ(vyr_hit_test(5, 5), 0);
    vyr_hit_begin_frame();
    vyr_hit_register(5000, 0, 10, 10, 7);  // a new frame has room again
    EXPECT_EQ(vyr_hit_test(5005, 5), 7);
}

TEST(UiClicks, EdgesAcrossFrames) {
    // mouse_down per frame, and the clicked / released seen after update_click.
    struct Frame {
        int32_t down, clicked, released;
    } frames[] = {
        {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 0}, {0, 0, 1},
    };
    VyrWindow win{};
    for (const Frame& f : frames) {
        win.mouse_down = f.down;
        vyr_window_update_click(&win);
        EXPECT_EQ(vyr_window_mouse_clicked(&win), f.clicked);
        EXPECT_EQ(vyr_window_mouse_released(&win), f.released);
        EXPECT_EQ(win.prev_down, f.down);
    }
    vyr_window_update_click(nullptr);
    EXPECT_EQ(vyr_window_mouse_clicked(nullptr), 0);
    EXPECT_EQ(vyr_window_mouse_released(nullptr), 0);
}

TEST(UiWindowState, AccessorsAndNeutralResultsForNull) {
    VyrWindow win{};
    win.width = 640;
    win.height = 480;
    win.mouse_x = -1;
    win.mouse_y = 300;
    win.mouse_down = 1;
    win.last_key = 0x41;
    win.canvas = reinterpret_cast<VyrCanvas*>(&win);
    EXPECT_EQ(vyr_window_should_close(&win), 0);
    EXPECT_EQ(vyr_window_width(&win), 640);
    EXPECT_EQ(vyr_window_height(&win), 480);
    EXPECT_EQ(vyr_window_mouse_x(&win), -1);
    EXPECT_EQ(vyr_window_mouse_y(&win), 300);
    EXPECT_EQ(vyr_window_mouse_down(&win), 1);
    EXPECT_EQ(vyr_window_canvas(&win), win.canvas);
    EXPECT_EQ(vyr_window_last_key(&win), 0x41);  // a key press is read once
    EXPECT_EQ(vyr_window_last_key(&win), 0);
    win.should_close = 1;
    EXPECT_EQ(vyr_window_should_close(&win), 1);

    EXPECT_EQ(vyr_window_should_close(nullptr), 1);
    EXPECT_EQ(vyr_window_canvas(nullptr), nullptr);
    EXPECT_EQ(vyr_window_width(nullptr), 0);
    EXPECT_EQ(vyr_window_height(nullptr), 0);
    EXPECT_EQ(vyr_window_mouse_x(nullptr), 0);
    EXPECT_EQ(vyr_window_mouse_y(nullptr), 0);
    EXPECT_EQ(vyr_window_mouse_down(nullptr), 0);
    EXPECT_EQ(vyr_window_last_key(nullptr), 0);
    // The calls of a window's life do nothing for NULL.
    vyr_window_destroy(nullptr);
    vyr_window_swap_buffers(nullptr);
    vyr_window_set_title(nullptr, "title");
    vyr_window_poll_events(nullptr);
}

#if !defined(_WIN32)
// Without a display server (no DISPLAY) no window can be made; a program's loop then reads
// its NULL window as closed and ends.
TEST(UiWindowState, NoDisplayMakesNoWindow) {
    std::string saved = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    VyrWindow* win = vyr_window_create(320, 200, "headless");
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(win, nullptr);
    EXPECT_EQ(vyr_window_should_close(win), 1);
    vyr_window_poll_events(win);
}
#endif

TEST(UiClicks, HitClickedNeedsAClickOverTheId) {
    vyr_hit_begin_frame();
    vyr_hit_register(10, 10, 20, 20, 4);
    struct Case {
        int32_t clicked, x, y, id, want;
    } cases[] = {
        {1, 15, 15, 4, 1},  {0, 15, 15, 4, 0},  {1, 50, 50, 4, 0},
        {1, 50, 50, -1, 1},  // outside every rectangle tests as -1
        {1, 15, 15, -1, 0}, {1, -1, -1, -1, 1}, {1, 30, 15, 4, 0},
    };
    for (const Case& c : cases) {
        VyrWindow win{};
        win.clicked = c.clicked;
        win.mouse_x = c.x;
        win.mouse_y = c.y;
        EXPECT_EQ(vyr_hit_clicked(&win, c.id), c.want) << c.x << "," << c.y << " id " << c.id;
    }
    EXPECT_EQ(vyr_hit_clicked(nullptr, -1), 0);
}

TEST(UiTime, ClockIsMonotonic) {
    int64_t a = vyr_time_millis();
    int64_t b = vyr_time_millis();
    EXPECT_GE(b, a);
    EXPECT_GT(a, 0);
    rt_ui_init();  // a start-up hook that does nothing
}

TEST(UiTime, FrameSleepNeverExceedsOneFrame) {
    // Each call is bounded by one frame of 30 ms; the slack allows for a loaded machine.
    struct Case {
        int64_t start_offset;  // frame start relative to now
        int64_t frame_ms;
        int64_t min_ms, max_ms;
    } cases[] = {
        {-20, 16, 0, 200},       // frame already over: at once
        {-5, 30, 10, 400},       // sleeps out the rest
        {1000000, 30, 10, 400},  // a start in the future: one frame, no more
        {std::numeric_limits<int64_t>::min(), 30, 0, 200},
        {std::numeric_limits<int64_t>::max() / 2, 30, 10, 400},
        {0, 0, 0, 200},
        {0, -5, 0, 200},
    };
    for (const Case& c : cases) {
        int64_t now = vyr_time_millis();
        int64_t start = c.start_offset == std::numeric_limits<int64_t>::min()
                            ? c.start_offset
                            : now + c.start_offset;
        vyr_frame_sleep(start, c.frame_ms);
        int64_t took = vyr_time_millis() - now;
        EXPECT_GE(took, c.min_ms) << c.start_offset;
        EXPECT_LE(took, c.max_ms) << c.start_offset;
    }
}

}  // namespace
