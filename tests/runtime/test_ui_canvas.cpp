// The drawing surface and its primitives, checked pixel by pixel. The same tables run on
// Linux (the runtime's own rasterizer) and on Windows (the system's graphics under Wine).
// Outline-less round shapes fill their box up to one pixel short of its right and bottom
// sides on Linux; some Windows graphics fill that last column and row too, so the right and
// bottom edges of round shapes (and only those) keep one pixel of slack.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/vyr_gfx.h"
#include "png_writer.h"
#include "ui_board.h"

namespace {

// A right or bottom edge of a round shape: want, or one pixel further.
#define EXPECT_ROUND_EDGE(got, want)  \
    do {                              \
        EXPECT_GE((got), (want));     \
        EXPECT_LE((got), (want) + 1); \
    } while (0)

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(UiSurface, SizesDefaultsAndRefusedSurfaces) {
    VyrSurface* s = vyr_skia_surface_create(0, -3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 800);
    EXPECT_EQ(s->height, 600);
    ASSERT_NE(s->pixels, nullptr);
    vyr_skia_surface_destroy(s);

    // Too large: the record stands, without pixels, and every primitive is a no-op.
    VyrSurface* huge = vyr_skia_surface_create(VYR_SURFACE_MAX_SIDE + 1, 2000000000);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->pixels, nullptr);
    VyrCanvas* c = vyr_skia_canvas_create(huge);
    ASSERT_NE(c, nullptr);
    vyr_skia_fill(c, kRed);
    vyr_skia_draw_shadow(c, 0, 0, 10, 10, 2, 8, kRed);
    vyr_skia_save(c);
    vyr_skia_rotate(c, 30);
    vyr_clip_push_rect(c, 0, 0, 5, 5);
    vyr_clip_pop(c);
    vyr_skia_restore(c);
    vyr_skia_canvas_destroy(c);
    vyr_skia_surface_destroy(huge);

    EXPECT_EQ(vyr_skia_canvas_create(nullptr), nullptr);
    vyr_skia_surface_destroy(nullptr);
    vyr_skia_canvas_destroy(nullptr);
    vyr_skia_draw_rect(nullptr, 0, 0, 1, 1, kRed);
    vyr_skia_restore(nullptr);
}

TEST(UiSurface, NewSurfaceIsBlackAndPixelsAreBlueGreenRed) {
    Board board(8, 4);
    EXPECT_EQ(board.box_of(0), (Box{0, 0, 8, 4, 32}));
    vyr_skia_draw_rect(board.canvas(), 1, 1, 1, 1, 0x00112233);  // alpha 0 still draws
    const uint8_t* p = board.bytes() + (1 * 8 + 1) * 4;
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
}

TEST(UiCanvas, RectanglesTruncateAndStayOnTheSurface) {
    struct Case {
        float x, y, w, h;
        Box want;
    } cases[] = {
        {10.9f, 10.9f, 5, 5, {10, 10, 15, 15, 25}},
        {-0.5f, 0, 3, 2.5f, {0, 0, 2, 2, 4}},               // (int)-0.5 is 0, (int)2.5 is 2
        {-5, -5, 10, 10, {0, 0, 5, 5, 25}},                 // off the top-left corner
        {95, 98, 50, 50, {95, 98, 100, 100, 10}},           // off the bottom-right corner
        {-100, -100, 1920, 1080, {0, 0, 100, 100, 10000}},  // a scrim larger than the surface
        {20, 20, -5, 5, {}},                                // negative width
        {20, 20, 0.9f, 5, {}},                              // (int)20.9 is 20: empty
        {kNaN, 0, 5, 5, {}},                                // NaN counts as 0: from 0 to 0
        {0, 50, kInf, 2, {0, 50, 100, 52, 200}},            // infinity stops at the limit
        {-1e30f, 10, 2e30f, 1, {0, 10, 100, 11, 100}},
        {3e9f, 3e9f, 10, 10, {}},  // far away, nothing wraps around
    };
    Board board(100, 100);
    for (const Case& c : cases) {
        board.clear();
        vyr_skia_draw_rect(board.canvas(), c.x, c.y, c.w, c.h, 0xFF00FF00);
        EXPECT_EQ(board.box_of(kGreen), c.want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST(UiCanvas, FillCoversTheSurface) {
    Board board(30, 20);
    vyr_skia_fill(board.canvas(), 0x80FFFFFF);
    EXPECT_EQ(board.box_of(kWhite), (Box{0, 0, 30, 20, 600}));
}

TEST(UiCanvas, RoundedRectanglesKeepTheirBoxAndCutTheCorners) {
    struct Case {
        float x, y, w, h, radius;
        Box bounds;
        std::vector<std::pair<int, int>> in, out;
    } cases[] = {
        // Radius 0 is a plain rectangle of w x h pixels.
        {10, 10, 40, 20, 0, {10, 10, 50, 30, 800}, {{10, 10}, {49, 29}}, {}},
        // Radius 5: edge midpoints drawn, the corner pixels cut.
        {10,
         10,
         40,
         20,
         5,
         {10, 10, 50, 30, 0},
         {{30, 10}, {10, 20}, {49, 20}, {30, 29}},
         {{10, 10}, {49, 10}, {10, 29}, {49, 29}}},
        // Fractional geometry truncates: the box runs from 10 to (int)(50.7 + 1) = 51.
        {10.5f, 10.5f, 40.2f, 20.2f, 0, {10, 10, 50, 30, 800}, {}, {}},
        // A radius beyond half the shorter side is clamped to it: the ends become half discs.
        {10,
         10,
         40,
         20,
         1000,
         {10, 10, 50, 30, 0},
         {{10, 19}, {10, 20}, {30, 10}, {30, 29}},
         {{10, 12}, {10, 27}, {12, 10}, {47, 29}}},
        {10, 10, 0, 20, 4, {}, {}, {}},
    };
    Board board(60, 40);
    for (const Case& c : cases) {
        board.clear();
        vyr_skia_draw_rounded_rect(board.canvas(), c.x, c.y, c.w, c.h, c.radius, 0xFFFF0000);
        Box got = board.box_of(kRed);
        if (c.bounds.r == 0) {
            EXPECT_EQ(got, Box{}) << "radius " << c.radius;
        } else if (c.radius == 0) {
            EXPECT_EQ(got, c.bounds) << "radius " << c.radius;
        } else {
            EXPECT_EQ(got.l, c.bounds.l) << "radius " << c.radius;
            EXPECT_EQ(got.t, c.bounds.t) << "radius " << c.radius;
            EXPECT_ROUND_EDGE(got.r, c.bounds.r);
            EXPECT_ROUND_EDGE(got.b, c.bounds.b);
        }
        for (auto [x, y] : c.in) EXPECT_EQ(board.at(x, y), kRed) << x << "," << y;
        for (auto [x, y] : c.out) EXPECT_EQ(board.at(x, y), 0u) << x << "," << y;
    }
}

TEST(UiCanvas, DiscsFillTheirDiameterAndNothingForNoRadius) {
    Board board(100, 100);
    vyr_skia_draw_circle(board.canvas(), 50, 50, 10, 0xFF0000FF);
    Box disc = board.box_of(kBlue);
    EXPECT_EQ(disc.l, 40);
    EXPECT_EQ(disc.t, 40);
    EXPECT_ROUND_EDGE(disc.r, 60);
    EXPECT_ROUND_EDGE(disc.b, 60);
    // About pi * r^2 pixels (r + 0.5 with the last column and row filled).
    EXPECT_NEAR(double(disc.count), 3.14159 * 100, 40);
    EXPECT_EQ(board.at(40, 50), kBlue);
    EXPECT_EQ(board.at(59, 49), kBlue);
    EXPECT_EQ(board.at(41, 41), 0u);

    const float radii[] = {0, -4, kNaN};
    for (float r : radii) {
        board.clear();
        vyr_skia_draw_circle(board.canvas(), 50, 50, r, 0xFF0000FF);
        EXPECT_EQ(board.box_of(kBlue), Box{}) << r;
    }
    // A disc centred off the surface draws only its visible part.
    board.clear();
    vyr_skia_draw_circle(board.canvas(), -5, 50, 10, 0xFF0000FF);
    EXPECT_EQ(board.box_of(kBlue).l, 0);
    EXPECT_ROUND_EDGE(board.box_of(kBlue).r, 5);
}

TEST(UiCanvas, GradientEndRows) {
    Board board(20, 120);
    vyr_skia_draw_gradient_rect(board.canvas(), 2, 10, 10, 100, 0xFF000000, 0x00FF80FF);
    EXPECT_EQ(board.box_of(0).count, 20 * 120 - 10 * 100 + 10);  // the first row is black
    EXPECT_EQ(board.at(2, 10), 0u);
    EXPECT_EQ(board.at(11, 10), 0u);
    EXPECT_EQ(board.at(12, 50), 0u);  // right edge left out
    // The last row is nearly the bottom colour; channels rise row by row.
    uint32_t last = board.at(5, 109);
    EXPECT_NEAR(double(last >> 16), 255.0 * 99 / 100, 3);
    EXPECT_NEAR(double((last >> 8) & 0xFF), 128.0 * 99 / 100, 3);
    EXPECT_NEAR(double(last & 0xFF), 255.0 * 99 / 100, 3);
    for (int y = 11; y < 110; y++) EXPECT_GE(board.at(5, y) >> 16, board.at(5, y - 1) >> 16);
    EXPECT_EQ(board.at(5, 110), 0u);  // bottom edge left out
    EXPECT_NEAR(double(board.at(5, 60) >> 16), 127.5, 3);

    board.clear();
    vyr_skia_draw_gradient_rect(board.canvas(), 2, 10, 0, 10, kWhite, kWhite);
    vyr_skia_draw_gradient_rect(board.canvas(), 2, 10, 10, -1, kWhite, kWhite);
    EXPECT_EQ(board.box_of(kWhite), Box{});
}

TEST(UiCanvas, Lines) {
    struct Case {
        float x1, y1, x2, y2, width;
        std::vector<std::pair<int, int>> in, out;
    } cases[] = {
        // 1-pixel lines leave out their last point, in any direction.
        {10, 20, 20, 20, 1, {{10, 20}, {19, 20}}, {{20, 20}, {9, 20}, {15, 19}, {15, 21}}},
        {20, 20, 10, 20, 0.5f, {{20, 20}, {11, 20}}, {{10, 20}, {15, 19}}},
        {30, 5, 30, 15, 1, {{30, 5}, {30, 14}}, {{30, 15}, {29, 10}, {31, 10}}},
        {0, 0, 10, 10, 1, {{0, 0}, {5, 5}, {9, 9}}, {{10, 10}, {1, 0}, {0, 1}}},
        {5.9f, 40.9f, 9.9f, 40.9f, 1.9f, {{5, 40}, {8, 40}}, {{9, 40}}},  // truncated; 1.9 -> 1
        // A thick line is as wide as its pen: rows 48 to 52 for width 5 across y = 50.
        {40, 50, 80, 50, 5, {{60, 48}, {60, 50}, {60, 52}}, {{60, 46}, {60, 54}}},
        {90, 10, 90, 40, 3, {{89, 25}, {90, 25}, {91, 25}}, {{87, 25}, {93, 25}}},
        // Off the surface: nothing wraps, the visible part is drawn.
        {-1e30f, 70, 1e30f, 70, 1, {{0, 70}, {99, 70}}, {{50, 69}, {50, 71}}},
        {kNaN, 75, 50, 75, 1, {{0, 75}, {49, 75}}, {{50, 75}}},
    };
    Board board(100, 100);
    for (const Case& c : cases) {
        board.clear();
        vyr_skia_draw_line(board.canvas(), c.x1, c.y1, c.x2, c.y2, c.width, 0xFFFFFFFF);
        for (auto [x, y] : c.in)
            EXPECT_EQ(board.at(x, y), kWhite) << c.x1 << "," << c.y1 << " @" << x << "," << y;
        for (auto [x, y] : c.out)
            EXPECT_EQ(board.at(x, y), 0u) << c.x1 << "," << c.y1 << " @" << x << "," << y;
    }
}

TEST(UiCanvas, ClipPushNarrowsAndPopRestores) {
    Board board(100, 100);
    VyrCanvas* c = board.canvas();
    struct Step {
        int push;  // 1 push the rectangle, -1 pop, 0 only draw
        float x, y, w, h;
        Box want;  // of a fill drawn after the step
    } steps[] = {
        {1, 10, 10, 50, 50, {10, 10, 60, 60, 2500}},
        {1, 40.7f, 30, 100, 10.5f, {40, 30, 60, 40, 200}},  // nested: the intersection
        {-1, 0, 0, 0, 0, {10, 10, 60, 60, 2500}},
        {-1, 0, 0, 0, 0, {0, 0, 100, 100, 10000}},
        {-1, 0, 0, 0, 0, {0, 0, 100, 100, 10000}},  // popping an empty stack does nothing
        {1, -50, -50, 60, 60, {0, 0, 10, 10, 100}},
        {1, 50, 50, 10, 10, {}},  // disjoint: nothing is drawable
        {-1, 0, 0, 0, 0, {0, 0, 10, 10, 100}},
        {-1, 0, 0, 0, 0, {0, 0, 100, 100, 10000}},
    };
    for (const Step& s : steps) {
        if (s.push == 1) vyr_clip_push_rect(c, s.x, s.y, s.w, s.h);
        if (s.push == -1) vyr_clip_pop(c);
        board.clear();
        vyr_skia_fill(c, 0xFFFF0000);
        EXPECT_EQ(board.box_of(kRed), s.want) << s.push << " " << s.x << "," << s.y;
    }
}

TEST(UiCanvas, StateStackIsBoundedAndRestoresPairWithSaves) {
    Board board(100, 100);
    VyrCanvas* c = board.canvas();
    vyr_skia_restore(c);  // nothing saved: no effect
    const int saves = VYR_CANVAS_MAX_STATES + 50;
    for (int i = 0; i < saves; i++) {
        vyr_skia_save(c);
        vyr_skia_translate(c, 0.25f, 0);
    }
    EXPECT_EQ(board.surface()->state_depth, VYR_CANVAS_MAX_STATES);
    for (int i = 0; i < saves; i++) vyr_skia_restore(c);
    EXPECT_EQ(board.surface()->state_depth, 0);
    vyr_skia_draw_rect(c, 10, 10, 1, 1, 0xFFFF0000);
    EXPECT_EQ(board.box_of(kRed), (Box{10, 10, 11, 11, 1}));

    // A clip pushed after the stack is full would outlive its pop, so it narrows nothing.
    for (int i = 0; i < VYR_CANVAS_MAX_STATES; i++) vyr_skia_save(c);
    vyr_clip_push_rect(c, 0, 0, 1, 1);
    board.clear();
    vyr_skia_fill(c, 0xFFFF0000);
    EXPECT_EQ(board.box_of(kRed).count, 10000);
    vyr_clip_pop(c);
    for (int i = 0; i < VYR_CANVAS_MAX_STATES; i++) vyr_skia_restore(c);
    EXPECT_EQ(board.surface()->state_depth, 0);
}

TEST(UiCanvas, TransformsComposeOnTheRight) {
    struct Case {
        const char* name;
        void (*apply)(VyrCanvas*);
        float x, y, w, h;
        Box want;
    } cases[] = {
        // (10, 0) of a drawing lands at (0, 110): the rotation acts after the translation.
        {"translate then rotate",
         [](VyrCanvas* c) {
             vyr_skia_translate(c, 100, 0);
             vyr_skia_rotate(c, 90);
         },
         10,
         -3,
         2,
         2,
         {1, 110, 3, 112, 4}},
        {"rotate then translate",
         [](VyrCanvas* c) {
             vyr_skia_rotate(c, 90);
             vyr_skia_translate(c, 100, 0);
         },
         10,
         -3,
         2,
         2,
         {101, 10, 103, 12, 4}},
        {"scale then translate",
         [](VyrCanvas* c) {
             vyr_skia_scale(c, 2, 3);
             vyr_skia_translate(c, 5, 7);
         },
         10,
         10,
         4,
         2,
         {25, 37, 33, 43, 48}},
        {"translate then scale",
         [](VyrCanvas* c) {
             vyr_skia_translate(c, 5, 7);
             vyr_skia_scale(c, 2, 3);
         },
         10,
         10,
         4,
         2,
         {30, 51, 38, 57, 48}},
        {"ignored: NaN, infinity, a flattening scale",
         [](VyrCanvas* c) {
             vyr_skia_translate(c, kNaN, 3);
             vyr_skia_rotate(c, kInf);
             vyr_skia_scale(c, 0, 1);
         },
         10,
         10,
         4,
         2,
         {10, 10, 14, 12, 8}},
    };
    Board board(140, 140);
    for (const Case& c : cases) {
        board.clear();
        vyr_skia_save(board.canvas());
        c.apply(board.canvas());
        vyr_skia_draw_rect(board.canvas(), c.x, c.y, c.w, c.h, 0xFFFF0000);
        vyr_skia_restore(board.canvas());
        EXPECT_EQ(board.box_of(kRed), c.want) << c.name;
        // After the restore, drawing is untransformed again.
        board.clear();
        vyr_skia_draw_rect(board.canvas(), 1, 1, 1, 1, 0xFF00FF00);
        EXPECT_EQ(board.box_of(kGreen), (Box{1, 1, 2, 2, 1})) << c.name;
    }
}

TEST(UiCanvas, RotatedShapesAreFilledAsTurned) {
    Board board(100, 100);
    VyrCanvas* c = board.canvas();
    // A 40 x 2 bar turned by 90 degrees about its own centre stands 2 wide and 40 high.
    vyr_skia_save(c);
    vyr_skia_translate(c, -50, -50);
    vyr_skia_rotate(c, 90);
    vyr_skia_translate(c, 50, 50);
    vyr_skia_draw_rect(c, 30, 49, 40, 2, 0xFFFF0000);
    vyr_skia_restore(c);
    Box bar = board.box_of(kRed);
    EXPECT_EQ(bar.r - bar.l, 2) << bar;
    EXPECT_EQ(bar.b - bar.t, 40) << bar;
    EXPECT_EQ(bar.count, 80);

    // At 45 degrees a square becomes a diamond: its corners are empty, its centre full.
    board.clear();
    vyr_skia_save(c);
    vyr_skia_translate(c, -50, -50);
    vyr_skia_rotate(c, 45);
    vyr_skia_translate(c, 50, 50);
    vyr_skia_draw_rect(c, 30, 30, 40, 40, 0xFFFF0000);
    vyr_skia_restore(c);
    Box diamond = board.box_of(kRed);
    EXPECT_NEAR(diamond.r - diamond.l, 57, 2);
    EXPECT_NEAR(double(diamond.count), 1600, 40);
    EXPECT_EQ(board.at(50, 50), kRed);
    EXPECT_EQ(board.at(diamond.l + 1, diamond.t + 1), 0u);
}

TEST(UiEffects, ShadowPasses) {
    struct Case {
        float blur;
        int passes;
        float first_spread;    // spread of the largest pass
        uint32_t first_alpha;  // its alpha byte
    } cases[] = {
        {8, 9, 14.4f, 3},     // i = 9 weighs about 0.0139
        {1, 8, 1.6f, 2},      // i = 9 (about 0.0028) is skipped
        {0.1f, 4, 0.08f, 1},  // base about 0.0082: only i = 4 down to 1
        {0, 0, 0, 0},        {-2, 0, 0, 0}, {kNaN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VyrUiPass p[10];
        int n = vyr_ui_shadow_passes(100, 50, 40, 20, 4, c.blur, 0xFF123456, p);
        ASSERT_EQ(n, c.passes) << c.blur;
        if (n == 0) continue;
        EXPECT_FLOAT_EQ(p[0].w, 40 + c.first_spread);
        EXPECT_FLOAT_EQ(p[0].x, 100 - 0.5f * c.first_spread);
        EXPECT_FLOAT_EQ(p[0].y, 50 + 1 + 0.5f * c.blur + 0.2f * c.first_spread);
        EXPECT_FLOAT_EQ(p[0].h, 20 + 0.5f * c.first_spread);
        EXPECT_FLOAT_EQ(p[0].radius, 4 + 0.5f * c.first_spread);
        EXPECT_EQ(p[0].colour, (c.first_alpha << 24) | 0x123456u);
        for (int i = 1; i < n; i++) EXPECT_LT(p[i].w, p[i - 1].w);  // largest first
        EXPECT_FLOAT_EQ(p[n - 1].w, 40 + 0.2f * c.blur);            // i = 1 always drawn
    }
}

TEST(UiEffects, GlowPassesGrowByEighths) {
    VyrUiPass p[8];
    ASSERT_EQ(vyr_ui_glow_passes(10, 20, 30, 40, 5, 6, 0xFF00E5FF, p), 8);
    const float grow[8] = {6, 5.25f, 4.5f, 3.75f, 3, 2.25f, 1.5f, 0.75f};
    for (int i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(p[i].x, 10 - grow[i]);
        EXPECT_FLOAT_EQ(p[i].y, 20 - grow[i]);
        EXPECT_FLOAT_EQ(p[i].w, 30 + 2 * grow[i]);
        EXPECT_FLOAT_EQ(p[i].h, 40 + 2 * grow[i]);
        EXPECT_FLOAT_EQ(p[i].radius, 5 + grow[i]);
    }
    // 0.22 / 1.3 for the largest pass; the weight is capped at 0.55 for the smallest.
    EXPECT_EQ(p[0].colour >> 24, uint32_t(255 * (0.22f / 1.3f)));
    EXPECT_EQ(p[7].colour >> 24, uint32_t(255 * 0.55f));
    EXPECT_EQ(vyr_ui_glow_passes(10, 20, 30, 40, 5, 0, 0xFF00E5FF, p), 0);
}

TEST(UiEffects, ShadowAndGlowPixelsReachTheLargestPass) {
    Board board(120, 120);
    // Blur 8, box (40, 40, 20, 20): the largest pass spreads 14.4 pixels, so it spans
    // x from (int)32.8 to (int)68.2 - 1 and down to (int)76.08 - 1; the smallest pass
    // (spread 1.6) sits highest, from (int)45.32.
    vyr_skia_draw_shadow(board.canvas(), 40, 40, 20, 20, 0, 8, 0x00FFFFFF);
    EXPECT_EQ(board.at(32, 60), kWhite);
    EXPECT_EQ(board.at(31, 60), 0u);
    EXPECT_EQ(board.at(66, 60), kWhite);
    EXPECT_EQ(board.at(68, 60), 0u);
    EXPECT_EQ(board.at(50, 45), kWhite);
    EXPECT_EQ(board.at(50, 44), 0u);
    EXPECT_EQ(board.at(50, 74), kWhite);
    EXPECT_EQ(board.at(50, 76), 0u);

    // Glow 6 around (40, 40, 20, 20): from 34 to 66 - 1 on both axes.
    board.clear();
    vyr_skia_draw_glow(board.canvas(), 40, 40, 20, 20, 0, 6, 0xFFFFFFFF);
    EXPECT_EQ(board.at(34, 50), kWhite);
    EXPECT_EQ(board.at(33, 50), 0u);
    EXPECT_EQ(board.at(65, 50), kWhite);
    EXPECT_EQ(board.at(67, 50), 0u);
    EXPECT_EQ(board.at(50, 34), kWhite);
    EXPECT_EQ(board.at(50, 33), 0u);
    EXPECT_EQ(board.at(50, 65), kWhite);
    EXPECT_EQ(board.at(50, 67), 0u);

    // Shadows at negative coordinates and far off the surface draw only what is visible.
    board.clear();
    vyr_skia_draw_shadow(board.canvas(), -30, -30, 40, 40, 16, 8, 0xFFFFFFFF);
    vyr_skia_draw_glow(board.canvas(), 1e20f, -1e20f, 40, 40, 16, 8, 0xFFFFFFFF);
    EXPECT_EQ(board.at(0, 0), kWhite);
    EXPECT_EQ(board.at(60, 60), 0u);
}

TEST(UiEffects, RippleThresholds) {
    struct Case {
        int64_t elapsed;
        int diameter;  // 0: nothing drawn
    } cases[] = {
        {0, 0},     // radius below 1
        {175, 40},  // half of max radius 40
        {341, 77},  // weight about 0.0103, still drawn
        {342, 0},   // weight below 0.01
        {5000, 0}, {-20, 0},
    };
    Board board(100, 100);
    for (const Case& c : cases) {
        board.clear();
        vyr_skia_draw_ripple_anim(board.canvas(), 50, 50, 40, c.elapsed, 0x5500FF00);
        Box box = board.box_of(kGreen);
        if (c.diameter == 0) {
            EXPECT_EQ(box, Box{}) << c.elapsed;
            continue;
        }
        EXPECT_ROUND_EDGE(box.r - box.l, c.diameter);
        // The hole is cut in the same colour (alpha 0): the disc stays whole.
        EXPECT_EQ(board.at(50, 50), kGreen);
    }
    board.clear();
    vyr_skia_draw_ripple(board.canvas(), 50, 50, 40, kNaN, 0xFF00FF00);
    vyr_skia_draw_ripple(board.canvas(), 50, 50, -1, 0.5f, 0xFF00FF00);
    vyr_skia_draw_ripple(board.canvas(), 50, 50, 40, 2, 0xFF00FF00);  // clamped to 1: faded
    EXPECT_EQ(board.box_of(kGreen), Box{});
}

// A scene with every primitive, kept as a PNG in the build folder for a person to look at.
TEST(UiScene, WritesAPicture) {
    Board board(320, 200);
    VyrCanvas* c = board.canvas();
    vyr_skia_fill(c, 0xFF0A0E17);
    vyr_skia_draw_gradient_rect(c, 0, 0, 320, 60, 0xFF1D283E, 0xFF0A0E17);
    vyr_skia_draw_shadow(c, 20, 20, 120, 70, 12, 8, 0xFF000000);
    vyr_skia_draw_rounded_rect(c, 20, 20, 120, 70, 12, 0xFF1E2638);
    vyr_skia_draw_glow(c, 170, 30, 110, 40, 20, 6, 0xFF00E5FF);
    vyr_skia_draw_rounded_rect(c, 170, 30, 110, 40, 20, 0xFF00E5FF);
    vyr_skia_draw_circle(c, 60, 140, 30, 0xFFFF1744);
    vyr_skia_draw_ripple(c, 150, 140, 40, 0.4f, 0xFF00E676);
    vyr_skia_draw_line(c, 200, 110, 300, 180, 4, 0xFFFFAB00);
    vyr_skia_draw_line(c, 200, 180, 300, 110, 1, 0xFFFFFFFF);
    vyr_clip_push_rect(c, 230, 120, 40, 40);
    vyr_skia_save(c);
    vyr_skia_translate(c, -250, -140);
    vyr_skia_rotate(c, 30);
    vyr_skia_translate(c, 250, 140);
    vyr_skia_draw_rect(c, 220, 130, 60, 20, 0xFF283854);
    vyr_skia_restore(c);
    vyr_clip_pop(c);
    std::string path = png::build_path("ui_scene.png");
    ASSERT_TRUE(png::write_bgrx(path, board.bytes(), board.width(), board.height())) << path;
    EXPECT_EQ(board.at(60, 140), 0xFF1744u);
}

TEST(UiScene, PngEncodingIsValid) {
    // The CRC of "IEND" is fixed by the format; the zlib check value of "abc" is known.
    const uint8_t iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(png::crc32(iend, 4), 0xAE426082u);
    std::vector<uint8_t> z = png::zlib_stored({'a', 'b', 'c'});
    ASSERT_EQ(z.size(), 2u + 5 + 3 + 4);
    EXPECT_EQ(z[z.size() - 4], 0x02);
    EXPECT_EQ(z[z.size() - 3], 0x4D);
    EXPECT_EQ(z[z.size() - 2], 0x01);
    EXPECT_EQ(z[z.size() - 1], 0x27);
}

}  // namespace
