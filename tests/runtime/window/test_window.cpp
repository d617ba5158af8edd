// Real windows on a display: creation with its defaults, a synthetic click seen through the
// polling loop as `mouse_down`, a click edge and a hit id, the close request, and a widget
// scene presented to the screen, read back and kept as a PNG in the build folder.
#include <gtest/gtest.h>

#include <string>

#include "png_writer.h"
#include "window/window_driver.h"
#include "window/window_test_support.h"

namespace {

using window_test::pump_until;

TEST(Window, DefaultsClickAndClose) {
    VyrWindow* win = vyr_window_create(0, -5, nullptr);
    ASSERT_NE(win, nullptr) << "no display";
    EXPECT_EQ(vyr_window_width(win), 800);
    EXPECT_EQ(vyr_window_height(win), 600);
    // The display server takes the runtime's requests in their own time: wait for them.
    auto titled = [&](const char* want) {
        return pump_until(win, [&] { return window_driver::title(win) == want; });
    };
    EXPECT_TRUE(titled("Vyr Material App")) << window_driver::title(win);
    vyr_window_set_title(win, "Second title");
    vyr_window_set_title(win, nullptr);  // ignored
    EXPECT_TRUE(titled("Second title")) << window_driver::title(win);
    ASSERT_TRUE(pump_until(win, [&] { return window_driver::ready(win); }));
    EXPECT_EQ(vyr_window_should_close(win), 0);

    window_driver::press(win, 120, 90);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_down(win) == 1; }));
    EXPECT_EQ(vyr_window_mouse_x(win), 120);
    EXPECT_EQ(vyr_window_mouse_y(win), 90);
    vyr_window_update_click(win);
    EXPECT_EQ(vyr_window_mouse_clicked(win), 1);
    vyr_window_update_click(win);
    EXPECT_EQ(vyr_window_mouse_clicked(win), 0);  // one frame only

    window_driver::release(win, 130, 95);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_down(win) == 0; }));
    EXPECT_EQ(vyr_window_mouse_x(win), 130);
    vyr_window_update_click(win);
    EXPECT_EQ(vyr_window_mouse_released(win), 1);

    window_driver::request_close(win);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_should_close(win) == 1; }));
    // The record outlives its native window: presenting and titling it are harmless.
    vyr_window_swap_buffers(win);
    vyr_window_set_title(win, "gone");
    vyr_window_poll_events(win);
    vyr_window_destroy(win);
}

// A frame of widgets as a program draws it: the click lands on the dialog's confirm button
// through the hit ids registered while drawing, and the screen shows the back buffer exactly.
TEST(Window, WidgetSceneIsPresentedAndClickable) {
    const int w = 1200, h = 720;
    VyrWindow* win = vyr_window_create(w, h, "Widgets");
    ASSERT_NE(win, nullptr) << "no display";
    ASSERT_TRUE(pump_until(win, [&] { return window_driver::ready(win); }));
    const int32_t confirm = 7, cancel = 8, dropdown = 20;
    auto draw_frame = [&] {
        VyrCanvas* c = vyr_window_canvas(win);
        vyr_hit_begin_frame();
        vyr_skia_fill(c, 0xFF0A0E17);
        vyr_ui_draw_modal(c, "Deploy now?", nullptr, true, confirm, cancel);
        const char* options[] = {"Daily", "Weekly", "Monthly"};
        vyr_ui_draw_dropdown(c, 40, 40, 240, 40, nullptr, options, 3, 2, true, dropdown);
        vyr_ui_draw_toast(c, "Deployment finished", 1, 1);
        vyr_skia_draw_icon(c, 0xE80F, 900, 40, 32, 0xFFFFFFFF);
        vyr_window_swap_buffers(win);
    };
    draw_frame();

    struct Probe {
        int x, y;
        uint32_t rgb;
        const char* what;
    } probes[] = {
        {1100, 100, 0x000000, "scrim"},        {600, 360, 0x1E2638, "card"},
        {595, 444, 0x2A364E, "cancel button"}, {705, 444, 0x00E5FF, "confirm glow"},
        {45, 60, 0x182234, "dropdown field"},  {420, 665, 0x00E676, "toast accent"},
    };
    std::vector<uint8_t> shown;
    // The first frames may still be on their way to the screen: poll until the probes agree.
    auto probes_match = [&] {
        shown = window_driver::capture(win, w, h);
        if (shown.size() != size_t(w) * h * 4) return false;
        for (const Probe& p : probes) {
            if (window_test::rgb_at(shown, w, p.x, p.y) != p.rgb) return false;
        }
        return true;
    };
    bool matched = pump_until(win, [&] {
        draw_frame();
        return probes_match();
    });
    std::string path =
        png::build_path(std::string("window_scene_") + window_driver::system_name() + ".png");
    if (shown.size() == size_t(w) * h * 4) png::write_bgrx(path, shown.data(), w, h);
    ASSERT_EQ(shown.size(), size_t(w) * h * 4) << "the screen could not be read";
    for (const Probe& p : probes) {
        EXPECT_EQ(window_test::rgb_at(shown, w, p.x, p.y), p.rgb) << p.what << "; see " << path;
    }
    ASSERT_TRUE(matched);
    // What the screen shows is the back buffer, pixel for pixel (text and icon included).
    const auto* back = static_cast<const uint8_t*>(vyr_window_canvas(win)->surface->pixels);
    long differing = 0;
    for (size_t i = 0; i < shown.size(); i += 4) {
        differing +=
            shown[i] != back[i] || shown[i + 1] != back[i + 1] || shown[i + 2] != back[i + 2];
    }
    EXPECT_EQ(differing, 0) << path;

    window_driver::press(win, 765, 444);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_down(win) == 1; }));
    vyr_window_update_click(win);
    draw_frame();
    EXPECT_EQ(vyr_hit_clicked(win, confirm), 1);
    EXPECT_EQ(vyr_hit_clicked(win, cancel), 0);
    window_driver::release(win, 765, 444);
    ASSERT_TRUE(pump_until(win, [&] { return vyr_window_mouse_down(win) == 0; }));
    vyr_window_destroy(win);
}

}  // namespace
