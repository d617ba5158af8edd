// The calculator's key sequences, read off its display and history texts, and one frame of its
// keypad drawn on a surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keypad.h"
#include "runtime/png_writer.h"
#include "runtime/ui_board.h"

namespace {

// Key ids by label, so a sequence reads as it is typed.
constexpr int32_t kSin = 101, kCos = 102, kTan = 103, kSqrt = 104, kClear = 105, kLn = 106,
                  kPow = 107, kFact = 108, kPi = 109, kDiv = 110, kE = 111, kMul = 112, kMS = 113,
                  kSub = 114, kMR = 115, kAdd = 116, kPoint = 117, kMC = 118, kEq = 119;

// Pixels of colour rgb in the box l <= x < r, t <= y < b.
long count_in(const Board& board, uint32_t rgb, int l, int t, int r, int b) {
    long n = 0;
    for (int y = t; y < b; y++)
        for (int x = l; x < r; x++) n += board.at(x, y) == rgb;
    return n;
}

KeypadState run(const std::vector<int32_t>& keys) {
    KeypadState s;
    keypad_reset(&s);
    for (int32_t id : keys) keypad_press(&s, id);
    return s;
}

TEST(Keypad, KeySequencesGiveDisplayAndHistory) {
    const struct {
        std::vector<int32_t> keys;
        const char* display;
        const char* history;
    } cases[] = {
        {{}, "0", ""},
        {{7, kAdd, 5, kEq}, "12", "7 + + 5 ="},
        {{1, 2, kAdd, 5, kEq}, "17", "12 + + 5 ="},
        {{2, kPow, 1, 0, kEq}, "1024", "2 ^ ^ 10 ="},
        {{9, kSub, 1, 2, kEq}, "-3", "9 - - 12 ="},
        {{6, kMul, kPoint, 5, kEq}, "3", "6 * * 0.5 ="},
        {{1, kDiv, 3, kEq}, "0.333333", "1 / / 3 ="},
        {{1, kDiv, 0, kEq}, "Error: Div by 0", "1 /"},
        {{1, kDiv, 0, kEq, 4}, "4", "1 /"},
        {{1, kDiv, 0, kEq, kEq}, "Error: Div by 0", "1 /"},
        // A second operator replaces the first and takes the display as its left operand.
        {{8, kAdd, 2, kMul, 3, kEq}, "6", "2 * * 3 ="},
        {{5, kEq}, "5", ""},
        {{2, kSqrt}, "1.414214", "\xE2\x88\x9A(2)"},
        {{9, 0, kSin}, "1", "sin(90\xC2\xB0)"},
        {{6, 0, kCos}, "0.5", "cos(60\xC2\xB0)"},
        {{4, 5, kTan}, "1", "tan(45\xC2\xB0)"},
        {{1, kLn}, "0", "ln(1)"},
        {{0, kLn}, "Error: Domain", ""},
        {{4, kSub, 9, kEq, kSqrt}, "Error: Domain", "4 - - 9 ="},
        {{2, 1, kFact}, "Error: Overflow", ""},
        {{2, 0, kFact}, "2432902008176640000", "20!"},
        {{0, kFact}, "1", "0!"},
        {{5, kPoint, 9, kFact}, "120", "5!"},
        {{kPi}, "3.141593", ""},
        {{kE, 7}, "7", ""},
        {{kPi, 3}, "3", ""},
        {{3, 2, kMS, kClear, kMR}, "32", ""},
        {{3, 2, kMS, kMC, kMR}, "0", ""},
        {{kPoint, kPoint}, "0.", ""},
        {{7, kAdd, 1, kEq, kPoint, kPoint, 5}, "0.5", "7 + + 1 ="},
        {{3, kPoint, 1, kPoint, 4}, "3.14", ""},
        {{7, kAdd, 5, kClear}, "0", ""},
        // Powers beyond any integer: infinity prints as itself, other huge results in the
        // exponent form rather than a number cut at the buffer's end.
        {{9, kPow, 9, 9, 9, kEq}, "inf", "9 ^ ^ 999 ="},
        {{1, 0, kPow, 2, 0, 0, kEq}, "1e+200", "10 ^ ^ 200 ="},
        {{1, 0, kPow, 1, 9, kEq}, "10000000000000000000", "10 ^ ^ 19 ="},
        {{1, 0, kPow, 3, 0, 8, kEq, kFact}, "Error: Overflow", "10 ^ ^ 308 ="},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (int32_t id : c.keys) keys += std::to_string(id) + " ";
        KeypadState s = run(c.keys);
        EXPECT_STREQ(s.display_text, c.display) << "keys: " << keys;
        EXPECT_STREQ(s.history_text, c.history) << "keys: " << keys;
    }
}

TEST(Keypad, EntryStopsAtTwentyFourCharacters) {
    std::vector<int32_t> sevens(25, 7);
    EXPECT_EQ(std::string(run(sevens).display_text), std::string(24, '7'));
}

TEST(Keypad, TextsStayBoundedWhenInputsFillThem) {
    // A 24-digit entry through three operators: every history text is cut, never overrun.
    std::vector<int32_t> keys;
    for (int round = 0; round < 6; round++) {
        for (int i = 0; i < 24; i++) keys.push_back(9);
        keys.push_back(kPoint);
        keys.push_back(kAdd);
    }
    keys.push_back(kEq);
    KeypadState s = run(keys);
    EXPECT_LT(std::string(s.history_text).size(), size_t(KEYPAD_TEXT_SIZE));
    EXPECT_LT(std::string(s.display_text).size(), size_t(KEYPAD_TEXT_SIZE));
}

TEST(Keypad, KeysAreFoundByTheirBoxesEdgesIncluded) {
    const struct {
        float x, y;
        int32_t id;
    } cases[] = {
        {18, 140, 101},  {92, 192, 101},  {93, 192, -1},   {100, 140, 102},
        {346, 450, 119}, {502, 470, -1},  {420, 502, 119}, {421, 502, -1},
        {50, 130, -1},   {350, 264, 112}, {20, 460, 0},    {256, 440, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keypad_key_at(c.x, c.y), c.id) << c.x << "," << c.y;
    }
}

TEST(Keypad, FrameShowsKeysWithHoverAndDisplay) {
    Board board(440, 660);
    KeypadState s = run({7, kAdd, 5, kEq});
    // The mouse over "=": that key alone is lighter.
    keypad_draw(board.canvas(), &s, 400, 470);
    EXPECT_EQ(board.at(5, 5), 0x121212u);
    EXPECT_EQ(board.at(200, 50), 0x1E1E1Eu);
    Box hover = board.box_of(0x4DD30Du);
    EXPECT_EQ(hover.l, 264);
    EXPECT_EQ(hover.t, 450);
    // Within the key's box 264..420 x 450..502 (the system's rounded rectangles may take its
    // last column and row too).
    EXPECT_LE(hover.r, 421);
    EXPECT_LE(hover.b, 503);
    EXPECT_EQ(board.at(350, 490), 0x4DD30Du);
    EXPECT_EQ(board.at(20, 145), 0x352E47u);      // sin
    EXPECT_EQ(board.at(348, 145), 0xF43F5Eu);     // C
    EXPECT_EQ(board.at(21, 455), 0x282828u);      // 0
    EXPECT_EQ(board.at(350, 270), 0x22384Au);     // ×
    EXPECT_EQ(board.box_of(0x38BDF8u).count, 0);  // "=" never in its own colour while hovered
    // The display's digits and the history line are drawn in their colours inside the panel.
    EXPECT_GT(count_in(board, 0xFFFFFFu, 34, 100, 120, 124), 20);
    EXPECT_GT(count_in(board, 0x94A3B8u, 34, 64, 200, 90), 20);
    // A fresh calculator has no history line.
    KeypadState fresh = run({});
    keypad_draw(board.canvas(), &fresh, 0, 0);
    EXPECT_EQ(count_in(board, 0x94A3B8u, 34, 64, 200, 90), 0);
    EXPECT_EQ(board.at(350, 490), 0x38BDF8u);
    keypad_draw(board.canvas(), &s, 400, 470);
    png::write_bgrx(png::build_path("keypad_frame.png"), board.bytes(), 440, 660);
}

}  // namespace
