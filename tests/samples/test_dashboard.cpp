// The operations dashboard: its state after each kind of hit, and clicks on drawn frames, seen
// in the state and in the pixels of the next frame.
#include <gtest/gtest.h>

#include <vector>

#include "dashboard.h"
#include "runtime/png_writer.h"
#include "runtime/ui_board.h"

namespace {

struct Expected {
    int32_t tab, closed_loop, hot_failover, anomalies, mitigations;
    float health;
};

void expect_state(const DashboardState& s, const Expected& e, const char* what) {
    EXPECT_EQ(s.tab, e.tab) << what;
    EXPECT_EQ(s.closed_loop, e.closed_loop) << what;
    EXPECT_EQ(s.hot_failover, e.hot_failover) << what;
    EXPECT_EQ(s.anomalies, e.anomalies) << what;
    EXPECT_EQ(s.mitigations, e.mitigations) << what;
    EXPECT_FLOAT_EQ(s.health, e.health) << what;
}

TEST(Dashboard, HitsChangeTheState) {
    const struct {
        const char* what;
        std::vector<int32_t> hits;
        Expected after;
    } cases[] = {
        {"start", {}, {0, 1, 1, 3, 142, 98.4f}},
        {"rail buttons", {102}, {1, 1, 1, 3, 142, 98.4f}},
        {"last rail button", {103, 104}, {3, 1, 1, 3, 142, 98.4f}},
        {"back to overview", {104, 101}, {0, 1, 1, 3, 142, 98.4f}},
        {"auto-fix", {201}, {0, 1, 1, 0, 145, 100.0f}},
        {"auto-fix twice", {201, 201}, {0, 1, 1, 0, 148, 100.0f}},
        {"first switch", {204}, {0, 0, 1, 3, 142, 98.4f}},
        {"first switch twice", {204, 204}, {0, 1, 1, 3, 142, 98.4f}},
        {"second switch", {205}, {0, 1, 0, 3, 142, 98.4f}},
        {"misses", {-1, 0, 100, 105, 200, 202, 203, 206}, {0, 1, 1, 3, 142, 98.4f}},
    };
    for (const auto& c : cases) {
        DashboardState s;
        dashboard_init(&s);
        for (int32_t id : c.hits) dashboard_apply_hit(&s, id);
        expect_state(s, c.after, c.what);
    }
}

// Draws frames and clicks on them as the program's loop does.
class DashboardRun {
  public:
    DashboardRun() : board_(1200, 720) { dashboard_init(&state_); }
    void frame(int64_t now) {
        vyr_hit_begin_frame();
        dashboard_draw(board_.canvas(), &state_, now);
    }
    // A click on the frame just drawn, then the next frame a second later (no ripple left).
    void click(float x, float y, int64_t now) {
        click_only(x, y, now);
        frame(now + 1000);
    }
    void click_only(float x, float y, int64_t now) { dashboard_click(&state_, x, y, now); }
    const Board& board() const { return board_; }
    const DashboardState& state() const { return state_; }

  private:
    Board board_;
    DashboardState state_;
};

long count_in(const Board& board, uint32_t rgb, int l, int t, int r, int b) {
    long n = 0;
    for (int y = t; y < b; y++)
        for (int x = l; x < r; x++) n += board.at(x, y) == rgb;
    return n;
}

TEST(Dashboard, ClicksOnTheDrawnFrame) {
    DashboardRun run;
    run.frame(10000);
    // Overview: the auto-fix button in cyan, the rail's first button active.
    EXPECT_EQ(run.board().at(240, 620), 0x00E5FFu);
    EXPECT_EQ(run.board().at(7, 120), 0x00E5FFu);
    EXPECT_EQ(run.board().at(926, 30), 0x00E676u);  // the health badge's green glow

    run.click(240, 637, 20000);
    expect_state(run.state(), {0, 1, 1, 0, 145, 100.0f}, "auto-fix");
    run.click(240, 637, 30000);
    EXPECT_EQ(run.state().mitigations, 148);

    // A click outside every part changes nothing but starts a ripple where it landed.
    run.click(600, 400, 40000);
    expect_state(run.state(), {0, 1, 1, 0, 148, 100.0f}, "miss");
    EXPECT_FLOAT_EQ(run.state().click_x, 600);
    EXPECT_EQ(run.state().click_ms, 40000);

    // The second rail button: the finance page from the next frame on.
    run.click(48, 200, 50000);
    EXPECT_EQ(run.state().tab, 1);
    EXPECT_EQ(run.board().at(7, 200), 0x00E5FFu);
    EXPECT_EQ(run.board().at(7, 120), 0x0E1320u);
    EXPECT_GT(count_in(run.board(), 0x1B2438u, 140, 475, 1152, 655), 100000);

    // Engine page: the first switch's track green with the thumb at 1100, then off and back.
    run.click(48, 350, 60000);
    EXPECT_EQ(run.state().tab, 3);
    EXPECT_EQ(run.board().at(1060, 215), 0x00E676u);
    EXPECT_EQ(run.board().at(1100, 215), 0xFFFFFFu);
    EXPECT_EQ(run.board().at(1072, 215), 0x00E676u);
    run.click(1086, 215, 70000);
    EXPECT_EQ(run.state().closed_loop, 0);
    EXPECT_EQ(run.board().at(1110, 215), 0x3A4B6Eu);
    EXPECT_EQ(run.board().at(1072, 215), 0xFFFFFFu);
    EXPECT_EQ(run.board().at(1100, 215), 0x3A4B6Eu);
    EXPECT_EQ(run.board().at(1060, 315), 0x00E676u);  // the second switch is still on
    run.click(1086, 215, 80000);
    EXPECT_EQ(run.state().closed_loop, 1);
    png::write_bgrx(png::build_path("dashboard_engine_page.png"), run.board().bytes(), 1200, 720);
}

TEST(Dashboard, RippleLastsForItsTimeOnly) {
    DashboardRun run;
    run.frame(10000);
    run.click_only(600, 660, 20000);
    run.frame(20100);
    long ring = count_in(run.board(), 0x00E5FFu, 550, 615, 650, 705);
    EXPECT_GT(ring, 0);
    run.frame(20350);
    EXPECT_EQ(count_in(run.board(), 0x00E5FFu, 550, 615, 650, 705), 0);
}

TEST(Dashboard, HealthBadgeAccentFollowsTheFigure) {
    const struct {
        float health;
        uint32_t accent;
    } cases[] = {{98.4f, 0x00E676u}, {90.0f, 0xFFAB00u}, {70.5f, 0xFFAB00u}, {70.0f, 0xFF1744u}};
    for (const auto& c : cases) {
        Board board(1200, 720);
        DashboardState s;
        dashboard_init(&s);
        s.health = c.health;
        vyr_hit_begin_frame();
        dashboard_draw(board.canvas(), &s, 1000);
        EXPECT_EQ(board.at(928, 30), c.accent) << c.health;
    }
}

}  // namespace
