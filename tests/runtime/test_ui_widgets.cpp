// The four widgets on a 1200 x 720 surface: the hit ids they register and pixel probes of
// their scrim, cards, buttons, glows and accents (probes avoid the text, whose glyphs depend
// on the font).
#include <gtest/gtest.h>

#include <vector>

#include "png_writer.h"
#include "ui_board.h"

namespace {

// Draws the modal, dropdown, data table and toast onto a board and checks the colour of chosen
// pixels and the id a hit test finds at chosen points. Each test starts from a grey surface with
// region 99 over all of it, so grey means unpainted and 99 means no widget region lies there. A
// region registered later wins over an earlier one, which is how widget ids cover 99. Tests that
// draw several scenes call reset() where leftovers could blur the result. The last test checks no
// pixels and saves two pictures instead.
constexpr uint32_t kBackground = 0x404040;

// gtest builds a new fixture, and so a new board, for each test. The hit calls take no canvas, so
// their regions outlive a board; the constructor runs reset() to drop what the previous test
// registered.
class UiWidgets : public ::testing::Test {
  protected:
    UiWidgets() : board(1200, 720) { reset(); }
    // Region 99 has to be registered after vyr_hit_begin_frame(), which discards the regions of
    // the scene before. The fill adds full alpha because kBackground holds only the RGB part, the
    // form in which board.at() gives colours.
    void reset() {
        vyr_skia_fill(board.canvas(), 0xFF000000u | kBackground);
        vyr_hit_begin_frame();
        vyr_hit_register(0, 0, 1200, 720, 99);  // something drawn before the widget
    }
    Board board;
};

TEST_F(UiWidgets, ModalHiddenDrawsAndRegistersNothing) {
    vyr_ui_draw_modal(board.canvas(), "T", "M", false, 1, 2);
    EXPECT_EQ(vyr_hit_test(600, 440), 99);
    // All 864000 pixels must still be grey, so one stray pixel fails the test.
    EXPECT_EQ(board.box_of(kBackground).count, 1200L * 720);
    // The dialog is visible this time, so the null canvas alone has to keep its buttons from being
    // registered.
    vyr_ui_draw_modal(nullptr, "T", "M", true, 1, 2);
    EXPECT_EQ(vyr_hit_test(600, 440), 99);
}

// Null title and message must still give a full dialog. The first id, 7, goes to confirm and the
// second, 8, to cancel.
TEST_F(UiWidgets, ModalButtonsAndPixels) {
    vyr_ui_draw_modal(board.canvas(), nullptr, nullptr, true, 7, 8);
    // The point (10, 10) finds 99, so the scrim covers what lies below without taking its hits.
    // (705, 440) is just left of the confirm button and finds 99 too, although the button's glow
    // is painted there.
    struct Probe {
        float x, y;
        int32_t id;
    } probes[] = {{600, 440, 8}, {720, 440, 7}, {705, 440, 99}, {10, 10, 99}, {819, 463, 7}};
    for (const Probe& p : probes) EXPECT_EQ(vyr_hit_test(p.x, p.y), p.id) << p.x << "," << p.y;

    struct Pixel {
        int x, y;
        uint32_t rgb;
        const char* what;
    } pixels[] = {
        {10, 10, 0x000000, "scrim, opaque"},   {1199, 719, 0x000000, "scrim to the corner"},
        {600, 360, 0x1E2638, "card"},          {600, 294, 0x303E58, "divider"},
        {595, 444, 0x2A364E, "cancel button"}, {702, 444, 0x1E2638, "card between the buttons"},
        {705, 444, 0x00E5FF, "confirm glow"},  {815, 444, 0x00E5FF, "confirm button"},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(board.at(p.x, p.y), p.rgb) << p.what;
}

// The field takes the base id 50 and option i takes 50 + 1 + i. Closed, the field alone is
// registered.
TEST_F(UiWidgets, DropdownIdsClosedAndOpen) {
    const char* options[] = {"One", "Two", "Three"};
    vyr_ui_draw_dropdown(board.canvas(), 100, 100, 200, 40, nullptr, options, 3, 1, false, 50);
    EXPECT_EQ(vyr_hit_test(150, 120), 50);
    EXPECT_EQ(vyr_hit_test(150, 145), 99);
    EXPECT_EQ(board.at(105, 120), 0x182234u);

    reset();
    vyr_ui_draw_dropdown(board.canvas(), 100, 100, 200, 40, nullptr, options, 3, 1, true, 50);
    // The probes fit rows 36 pixels high from y = 144, 4 below the field: 144 to 180 is id 51, 180
    // to 216 is 52, 216 to 252 is 53. Lower and right edges are exclusive, so y = 179.9 is still
    // 51, y = 180 is already 52, and x = 300 is outside.
    struct Probe {
        float x, y;
        int32_t id;
    } probes[] = {{150, 120, 50}, {150, 145, 51}, {150, 179.9f, 51}, {150, 180, 52},
                  {150, 216, 53}, {150, 252, 99}, {299, 220, 53},    {300, 220, 99}};
    for (const Probe& p : probes) EXPECT_EQ(vyr_hit_test(p.x, p.y), p.id) << p.x << "," << p.y;
    EXPECT_EQ(board.at(106, 185), 0x283854u);  // the selected option's highlight
    EXPECT_EQ(board.at(102, 160), 0x1B263Au);  // the list

    // Open without options: only the field.
    reset();
    // A null array with a count of 3 and an array with a count of 0 must both be taken as having
    // no options.
    vyr_ui_draw_dropdown(board.canvas(), 100, 100, 200, 40, nullptr, nullptr, 3, 0, true, 50);
    EXPECT_EQ(vyr_hit_test(150, 145), 99);
    vyr_ui_draw_dropdown(board.canvas(), 100, 100, 200, 40, nullptr, options, 0, 0, true, 50);
    EXPECT_EQ(vyr_hit_test(150, 145), 99);
}

TEST_F(UiWidgets, DropdownLabelFallsBackToThePlaceholder) {
    const char* options[] = {"One", "Two", "Three"};
    // Copies the whole surface, 1200 * 720 * 4 bytes, because the next draw overwrites the board.
    // The dropdown is closed, so two copies can differ only through the label.
    auto draw = [&](const char* placeholder, const char** opts, int32_t count, int32_t selected) {
        reset();
        vyr_ui_draw_dropdown(board.canvas(), 10, 10, 300, 40, placeholder, opts, count, selected,
                             false, 1);
        return std::vector<uint8_t>(board.bytes(), board.bytes() + 1200 * 720 * 4);
    };
    std::vector<uint8_t> placeholder = draw(nullptr, nullptr, 0, 0);
    EXPECT_EQ(draw(nullptr, options, 3, 3), placeholder);  // selected == count
    EXPECT_EQ(draw(nullptr, options, 3, -1), placeholder);
    // Equal pictures here show that a null placeholder reads "Select Option", and that an index
    // far past the end falls back like one equal to the count.
    EXPECT_EQ(draw("Select Option", options, 3, 9), placeholder);
    EXPECT_NE(draw(nullptr, options, 3, 0), placeholder);
    EXPECT_NE(draw("Pick one", options, 3, 3), placeholder);
}

// Without widths the four columns share w evenly, 400 / 4 = 100 each, and text starts 16 into its
// column. Twelve rows of 36 pixels are 432 high, more than the body holds, so the clip is put to
// work.
TEST_F(UiWidgets, DataTableColumnsStripesAndClip) {
    const float x = 100, y = 100, w = 400, h = 300;
    const char* headers[] = {"W", "W", "W", "W"};
    const char* row[] = {"a", "b", nullptr, "d"};
    std::vector<const char**> rows(12, row);
    rows[3] = nullptr;  // a missing row draws "-" cells
    vyr_ui_draw_data_table(board.canvas(), x, y, w, h, headers, 4, rows.data(), 12, nullptr);
    EXPECT_EQ(vyr_hit_test(200, 200), 99);  // the table registers nothing

    // Headers start at x + 16, x + 116, x + 216, x + 316.
    for (int start : {116, 216, 316, 416}) {
        // A header passes if it leaves ink in the 4 pixels from its start and none in the 11
        // pixels that end 2 before it. That pins the column without depending on the exact glyph.
        bool near = false, before = false;
        for (int yy = 110; yy < 135; yy++) {
            for (int xx = start; xx < start + 4; xx++) near |= board.at(xx, yy) != 0x1D283E;
            for (int xx = start - 12; xx < start - 1; xx++) before |= board.at(xx, yy) != 0x1D283E;
        }
        EXPECT_TRUE(near) << start;
        EXPECT_FALSE(before) << start;
    }
    // Odd rows are striped; the body is clipped at hy + 1 + (h - 44) = y + 299.
    const float hy = y + 42;
    EXPECT_EQ(board.at(int(x) + 6, int(hy + 4 + 36) + 1), 0x182236u);  // row 1
    EXPECT_EQ(board.at(int(x) + 6, int(hy + 4) + 1), 0x141C2Cu);       // row 0: card
    EXPECT_EQ(board.at(int(x) + 6, int(y) + 298), 0x182236u);          // row 7, cut
    EXPECT_NE(board.at(int(x) + 6, int(y) + 299), 0x182236u);
    EXPECT_EQ(board.at(int(x) + 6, int(y) + 330), kBackground);

    // Column widths given, no headers or no columns: drawn without reading past the arrays.
    const float widths[] = {50, 300};
    vyr_ui_draw_data_table(board.canvas(), x, y, w, h, nullptr, 2, rows.data(), 12, widths);
    vyr_ui_draw_data_table(board.canvas(), x, y, w, h, nullptr, 0, nullptr, 5, nullptr);
    vyr_ui_draw_data_table(board.canvas(), x, y, w, h, headers, 4, nullptr, 3, nullptr);
    EXPECT_EQ(board.at(int(x) + 200, int(y) + 20), 0x1D283Eu);
}

// Kinds other than 1, 2 and 3 share the accent of kind 0. An opacity of 0.01 or less draws
// nothing, while 0.011 does. At 0.5 the accent is still the full colour, so it is not blended with
// the grey.
TEST_F(UiWidgets, ToastAccentByKindAndOpacity) {
    struct Case {
        int32_t kind;
        float opacity;
        uint32_t accent;  // 0: nothing drawn
    } cases[] = {
        {1, 1, 0x00E676}, {2, 1, 0xFFAB00}, {3, 0.5f, 0xFF1744},   {0, 1, 0x00E5FF},
        {7, 1, 0x00E5FF}, {2, 0.01f, 0},    {2, 0.011f, 0xFFAB00}, {2, -1, 0},
    };
    for (const Case& c : cases) {
        reset();
        vyr_ui_draw_toast(board.canvas(), "Saved", c.kind, c.opacity);
        uint32_t want = c.accent == 0 ? kBackground : c.accent;
        EXPECT_EQ(board.at(414, 665), want) << c.kind << " " << c.opacity;  // the glow
        EXPECT_EQ(board.at(420, 665), want) << c.kind << " " << c.opacity;  // the bar
        if (c.accent != 0) {
            EXPECT_EQ(board.at(700, 665), 0x1A2234u);
        }
    }
    // A null message suppresses the whole toast, even at full opacity.
    reset();
    vyr_ui_draw_toast(board.canvas(), nullptr, 1, 1);
    EXPECT_EQ(board.at(600, 665), kBackground);
}

// The four widgets, kept as PNGs in the build folder for a person to look at.
TEST_F(UiWidgets, SceneWritesAPicture) {
    VyrCanvas* c = board.canvas();
    vyr_skia_fill(c, 0xFF0A0E17);
    const char* headers[] = {"Service", "Region", "Latency", "Status"};
    const char* r0[] = {"api", "eu-west", "42 ms", "OK"};
    const char* r1[] = {"db", "us-east", "7 ms", "OK"};
    const char* r2[] = {"cache", nullptr, "1 ms", "Degraded \xE2\x96\xB2"};
    const char** rows[] = {r0, r1, r2};
    vyr_ui_draw_data_table(c, 40, 40, 520, 220, headers, 4, rows, 3, nullptr);
    const char* options[] = {"Daily", "Weekly", "Monthly"};
    vyr_ui_draw_dropdown(c, 620, 40, 240, 40, nullptr, options, 3, 1, true, 10);
    vyr_ui_draw_toast(c, "Deployment finished", 1, 1);
    vyr_skia_draw_icon(c, 0xE700, 900, 40, 24, 0xFFFFFFFF);
    std::string path = png::build_path("ui_widgets.png");
    // This picture has to be written before the modal is drawn over the same board. The assertion
    // stops the test if the file can't be written.
    ASSERT_TRUE(png::write_bgrx(path, board.bytes(), board.width(), board.height())) << path;
    // The dialog covers everything with its opaque scrim: a picture of its own.
    vyr_ui_draw_modal(c, "Delete service?", nullptr, true, 1, 2);
    path = png::build_path("ui_modal.png");
    ASSERT_TRUE(png::write_bgrx(path, board.bytes(), board.width(), board.height())) << path;
}

}  // namespace
