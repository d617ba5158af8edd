// Text and icons on a surface: the weight scale, line heights, UTF-8 decoding, and where the
// glyphs of measured and centred text land. Glyph shapes differ between fonts, so drawn text
// is checked by the box its pixels fill, not pixel by pixel.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/vyr_gfx.h"
#include "ui_board.h"

namespace {

// The box of every pixel that is not black.
Box ink(const Board& board) {
    Box box{board.width(), board.height(), 0, 0, 0};
    for (int y = 0; y < board.height(); y++) {
        for (int x = 0; x < board.width(); x++) {
            if (board.at(x, y) == 0) continue;
            box.count++;
            box.l = std::min(box.l, x), box.t = std::min(box.t, y);
            box.r = std::max(box.r, x + 1), box.b = std::max(box.b, y + 1);
        }
    }
    return box.count == 0 ? Box{} : box;
}

TEST(UiText, WeightScale) {
    const int cases[][2] = {{-5, 100},  {0, 100},   {150, 100}, {151, 200},
                            {250, 200}, {251, 300}, {450, 400}, {451, 500},
                            {700, 700}, {850, 800}, {851, 900}, {2000, 900}};
    for (const auto& c : cases) EXPECT_EQ(vyr_weight_to_fw(c[0]), c[1]) << c[0];
}

TEST(UiText, LineHeights) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][2] = {{12.7f, 15}, {16, 20}, {0, 17.5f}, {-3, 17.5f}, {nan, 17.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(vyr_measure_text_height(c[0]), c[1]) << c[0];
}

TEST(UiText, Utf8DecodingReplacesEveryMalformedByte) {
    struct Case {
        const char* text;
        std::vector<uint32_t> want;
    } cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x96\xB2\xE2\x96\xBC", {0x25B2, 0x25BC}},
        {"\xF0\x9F\x98\x80!", {0x1F600, '!'}},
        {"\xC3", {0xFFFD}},                                      // cut short
        {"\x80z", {0xFFFD, 'z'}},                                // stray continuation
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                          // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},              // a surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // beyond U+10FFFF
        {"\xE2\x96"
         "A",
         {0xFFFD, 0xFFFD, 'A'}},
        {"\xFF", {0xFFFD}},
        {"", {}},
    };
    for (const Case& c : cases) {
        uint32_t out[16];
        int n = vyr_utf8_decode(c.text, out, 16);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.want) << c.text;
    }
    // The buffer bounds the decoding.
    uint32_t two[2];
    EXPECT_EQ(vyr_utf8_decode("abcdef", two, 2), 2);
}

TEST(UiText, MeasuringFollowsTheText) {
    Board board(50, 50);
    VyrCanvas* c = board.canvas();
    EXPECT_EQ(vyr_measure_text_width(c, "", 14), 0);
    EXPECT_EQ(vyr_measure_text_width(c, nullptr, 14), 0);
    EXPECT_EQ(vyr_measure_text_width(nullptr, "abc", 14), 0);
    float one = vyr_measure_text_width(c, "W", 20);
    float three = vyr_measure_text_width(c, "WWW", 20);
    ASSERT_GT(one, 0);
    EXPECT_NEAR(three, 3 * one, 1.5);
    EXPECT_GT(vyr_measure_text_width(c, "WWW", 40), three);
    EXPECT_GT(three, vyr_measure_text_width(c, "iii", 20));
    // Measuring draws nothing.
    EXPECT_EQ(ink(board), Box{});
}

TEST(UiText, TextLandsAtItsTopLeftCorner) {
    Board board(200, 80);
    VyrCanvas* c = board.canvas();
    float w = vyr_measure_text_width(c, "Hello", 20);
    vyr_skia_draw_text(c, "Hello", 30, 20, 20, 0xFFFFFFFF);
    Box box = ink(board);
    ASSERT_GT(box.count, 20);
    EXPECT_GE(box.l, 30);
    EXPECT_LE(box.l, 34);
    EXPECT_GE(box.t, 20);
    EXPECT_LE(box.t, 26);
    EXPECT_LE(box.r, 30 + int(w) + 2);
    EXPECT_LE(box.b, 20 + 25 + 2);

    // Weighted, italic and non-ASCII text draws too; NULL text and canvas draw nothing.
    const char* texts[] = {"Bold", "\xE2\x96\xB2", "bad \xC3 byte"};
    for (const char* text : texts) {
        board.clear();
        vyr_skia_draw_text_ex(c, text, 10, 10, 18, 700, 1, 0xFF00E5FF);
        EXPECT_GT(ink(board).count, 5) << text;
    }
    board.clear();
    vyr_skia_draw_text(c, nullptr, 10, 10, 18, 0xFFFFFFFF);
    vyr_skia_draw_text(nullptr, "x", 10, 10, 18, 0xFFFFFFFF);
    vyr_skia_draw_text(c, "", 10, 10, 18, 0xFFFFFFFF);
    EXPECT_EQ(ink(board), Box{});
}

TEST(UiText, CentredTextInItsOwnWidthStartsAtTheBox) {
    Board board(200, 80);
    VyrCanvas* c = board.canvas();
    float w = vyr_measure_text_width(c, "Cancel", 12);
    vyr_skia_draw_text_centered(c, "Cancel", 40, 10, w, 60, 12, 0xFFFFFFFF);
    Box box = ink(board);
    ASSERT_GT(box.count, 10);
    EXPECT_NEAR(box.l, 40, 2);
    // Centred vertically: the line of 15 pixels starts at 10 + (60 - 15) / 2 = 32.
    EXPECT_GE(box.t, 32);
    EXPECT_LE(box.b, 32 + 16);
}

TEST(UiText, TextFollowsTransformAndClip) {
    Board board(200, 80);
    VyrCanvas* c = board.canvas();
    vyr_skia_save(c);
    vyr_skia_translate(c, 100, 0);
    vyr_skia_draw_text(c, "Moved", 0, 10, 16, 0xFFFFFFFF);
    vyr_skia_restore(c);
    EXPECT_GE(ink(board).l, 100);

    board.clear();
    vyr_clip_push_rect(c, 0, 0, 200, 15);
    vyr_skia_draw_text(c, "Cut", 10, 30, 16, 0xFFFFFFFF);
    vyr_clip_pop(c);
    EXPECT_EQ(ink(board), Box{});
}

TEST(UiText, IconWithoutAGlyphIsADisc) {
    Board board(60, 60);
    // A private-use code point that no installed test font carries.
    vyr_skia_draw_icon(board.canvas(), 0xF8FF0, 10, 10, 20, 0xFF00FF00);
    Box disc = board.box_of(0x00FF00);
    EXPECT_EQ(disc.l, 12);  // centre 20, radius 8
    EXPECT_EQ(disc.t, 12);
    EXPECT_GE(disc.r, 28);
    EXPECT_LE(disc.r, 29);
    board.clear();
    vyr_skia_draw_icon(nullptr, 0xE700, 10, 10, 20, 0xFF00FF00);
    EXPECT_EQ(ink(board), Box{});
}

#if !defined(_WIN32)
// The icons the sample programs use are glyphs of the icon font the test command installs
// (Windows has its own icon font; Wine has none, and draws discs there).
TEST(UiText, SampleIconsAreGlyphsInTheirSquare) {
    Board disc(48, 48);
    vyr_skia_draw_circle(disc.canvas(), 8 + 16, 8 + 16, 0.4f * 32, 0xFFFFFFFF);
    for (uint32_t code_point : {0xE713u, 0xE73Eu, 0xE80Fu, 0xE9D9u, 0xE9E9u, 0xEA18u}) {
        Board board(48, 48);
        vyr_skia_draw_icon(board.canvas(), code_point, 8, 8, 32, 0xFFFFFFFF);
        Box box = ink(board);
        EXPECT_GT(box.count, 40) << std::hex << code_point;
        EXPECT_GE(box.l, 8) << std::hex << code_point;
        EXPECT_GE(box.t, 8) << std::hex << code_point;
        EXPECT_LE(box.r, 40) << std::hex << code_point;
        EXPECT_LE(box.b, 40) << std::hex << code_point;
        EXPECT_FALSE(box == ink(disc)) << std::hex << code_point << " fell back to the disc";
    }
}
#endif

TEST(UiText, FontHandles) {
    void* font = vyr_create_font(14, 0);
    EXPECT_NE(font, nullptr);
    vyr_font_destroy(font);
    vyr_font_destroy(nullptr);
}

}  // namespace
