/* The operations dashboard: a top bar with a health badge, a navigation rail of four tabs and
 * the tab's page. Apart from the program's own counters every figure is a fixed text. */
#include "dashboard.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* Draws a fixed 1200 by 720 layout from a DashboardState and changes that state in answer to
   clicks. Drawing takes the state as const, but it also registers a hit box for each clickable
   part as it paints it. dashboard_click looks its point up in those boxes and hands the id to
   dashboard_apply_hit, so a frame has to be drawn before a click can land on anything. The effect
   of a click shows when the next frame is drawn from the changed state. */
#define WHITE 0xFFFFFFFFu
#define GREY 0xFF505D72u
#define CYAN 0xFF00E5FFu
#define GREEN 0xFF00E676u
#define PANEL 0xFF121826u
#define TILE 0xFF1B2438u
#define RULE 0xFF222F46u
#define SHADOW 0xFF000000u
#define AMBER 0xFFFFAB00u
#define RED 0xFFFF1744u
#define VIOLET 0xFF7C4DFFu
#define WELL 0xFF0B101Du

/* How long a click's ripple lasts, in milliseconds. */
#define RIPPLE_MS 350

/* Clearing the whole struct first sets click_ms to 0, which dashboard_draw reads as "no click
   yet", and frames to 0, from which the main loop counts. Only the fields that start at something
   else need a line of their own. */
void dashboard_init(DashboardState* s) {
    memset(s, 0, sizeof *s);
    s->tab = 0;
    s->closed_loop = 1;
    s->hot_failover = 1;
    s->anomalies = 3;
    s->health = 98.4f;
    s->mitigations = 142;
}

/* Works on the state alone and draws nothing, so an effect can be run by id without a canvas or a
   mouse position. */
void dashboard_apply_hit(DashboardState* s, int32_t id) {
    switch (id) {
        /* The rail ids are consecutive, so subtracting the first one gives the tab: 103 - 101 = 2,
           the telemetry page. These four literals have to move together with DASHBOARD_HIT_RAIL,
           or tab could leave the range 0 to 3 that dashboard_draw knows. */
        case 101:
        case 102:
        case 103:
        case 104:
            s->tab = id - DASHBOARD_HIT_RAIL;
            break;
        /* Each run adds 3 to the mitigations, so two runs from the start state give 142, 145, 148,
           while the anomalies and the health stay at 0 and 100 after the first. */
        case DASHBOARD_HIT_AUTO_FIX:
            s->anomalies = 0;
            s->mitigations += 3;
            s->health = 100.0f;
            break;
        case DASHBOARD_HIT_CLOSED_LOOP:
            s->closed_loop = !s->closed_loop;
            break;
        case DASHBOARD_HIT_HOT_FAILOVER:
            s->hot_failover = !s->hot_failover;
            break;
        default:
            break;
    }
}

/* The point and time are stored before the lookup and whatever it finds, so a click on empty
   background also starts a ripple. now_ms has to come from the same clock as the time given to
   dashboard_draw, which subtracts the two. */
void dashboard_click(DashboardState* s, float x, float y, int64_t now_ms) {
    s->click_x = x;
    s->click_y = y;
    s->click_ms = now_ms;
    dashboard_apply_hit(s, vyr_hit_test(x, y));
}

/* snprintf into a text buffer, cut to its size: the one way the dashboard formats a text. */
__attribute__((format(printf, 3, 4))) static void put_text(char* out, size_t size,
                                                           const char* format, ...) {
    va_list args;
    va_start(args, format);
    /* The size given to vsnprintf counts the ending zero byte, so a text that is too long is cut
       but still terminated. */
    vsnprintf(out, size, format, args);
    va_end(args);
}

/* Fills in the one argument that is the same for all the left-aligned texts here, the 0 before the
   colour. */
static void text(VyrCanvas* c, const char* t, float x, float y, float size, int32_t weight,
                 uint32_t colour) {
    vyr_skia_draw_text_ex(c, t, x, y, size, weight, 0, colour);
}

static void draw_top_bar(VyrCanvas* c, const DashboardState* s) {
    /* Later calls paint over earlier ones, so the shadow comes first and the bar covers its inner
       part; the cards and panels below keep the same order. */
    vyr_skia_draw_shadow(c, 0, 0, 1200, 64, 0, 4, SHADOW);
    vyr_skia_draw_gradient_rect(c, 0, 0, 1200, 64, 0xFF141C2Eu, 0xFF121826u);
    vyr_skia_draw_line(c, 0, 64, 1200, 64, 1, RULE);
    vyr_skia_draw_icon(c, 0xEA18, 20, 18, 28, CYAN);
    text(c, "ORVALA", 56, 18, 22, 700, WHITE);
    text(c, "AUTONOMOUS LIVING ORGANISM & FINANCE STUDIO", 160, 23, 12, 600, CYAN);

    /* Both comparisons are strict: 98.4 gives green, exactly 90 gives amber and exactly 70 gives
       red. The glow and the badge's icon share the colour. */
    uint32_t accent = s->health > 90 ? GREEN : s->health > 70 ? AMBER : RED;
    vyr_skia_draw_glow(c, 930, 14, 245, 36, 18, 8, accent);
    vyr_skia_draw_rounded_rect(c, 930, 14, 245, 36, 18, TILE);
    vyr_skia_draw_icon(c, 0xE73E, 942, 22, 20, accent);
    char health[64];
    put_text(health, sizeof health, "HEALTH: %.1f%%  [OPTIMAL]", (double)s->health);
    text(c, health, 968, 24, 12, 700, WHITE);
}

/* The loop index serves as tab number, as index into both tables and as offset of the hit id. A
   new tab therefore needs an entry in each table, a larger loop bound, a case in
   dashboard_apply_hit and one in dashboard_draw. */
static void draw_nav_rail(VyrCanvas* c, const DashboardState* s) {
    static const char* const labels[4] = {"Overview", "Finance", "Telemetry", "Engine"};
    static const uint32_t icons[4] = {0xE80F, 0xE9D9, 0xE9E9, 0xE713};
    vyr_skia_draw_rect(c, 0, 65, 96, 655, 0xFF0E1320u);
    vyr_skia_draw_line(c, 96, 65, 96, 720, 1, RULE);
    for (int i = 0; i < 4; i++) {
        /* The buttons start at 80, 166, 252 and 338. */
        float y = 80.0f + 86.0f * (float)i;
        int active = i == s->tab;
        if (active) {
            vyr_skia_draw_glow(c, 8, y, 80, 68, 14, 6, CYAN);
            vyr_skia_draw_rounded_rect(c, 8, y, 80, 68, 14, TILE);
            vyr_skia_draw_line(c, 7, y + 14, 7, y + 54, 3, CYAN);
        }
        vyr_skia_draw_icon(c, icons[i], 36, y + 12, 24, active ? CYAN : GREY);
        vyr_skia_draw_text_centered(c, labels[i], 0, y + 42, 96, 16, 11, active ? WHITE : GREY);
        /* The box takes the full rail width, wider than the 80-pixel highlight. At 76 high and 86
           apart, neighbouring boxes leave a gap of 10 and never overlap: the first ends at 156,
           the second starts at 166. */
        vyr_hit_register(0, y, 96, 76, DASHBOARD_HIT_RAIL + i);
    }
}

/* Only the first two tiles follow the state; the other two, the event log and the node figures are
   constants. The arrays for labels, values and accents are read with one index, so their order has
   to agree. */
static void draw_overview_tab(VyrCanvas* c, const DashboardState* s) {
    static const char* const labels[4] = {"ANOMALIES DETECTED", "ACTIVE MITIGATIONS",
                                          "PRE-COGNITIVE ACCURACY", "TELEMETRY THROUGHPUT"};
    static const uint32_t accents[4] = {AMBER, CYAN, GREEN, VIOLET};
    char values[4][32];
    put_text(values[0], sizeof values[0], "%d Events", (int)s->anomalies);
    put_text(values[1], sizeof values[1], "%d Actions", (int)s->mitigations);
    /* There is no argument here, but the text still passes through the formatter, so the percent
       sign is doubled to come out once. */
    put_text(values[2], sizeof values[2], "99.84%%");
    put_text(values[3], sizeof values[3], "1.42M ops/s");
    for (int i = 0; i < 4; i++) {
        /* A tile is 250 wide with a gap of 16, which puts the four at 116, 382, 648 and 914, the
           last ending at 1164. */
        float x = 116.0f + 266.0f * (float)i;
        vyr_skia_draw_shadow(c, x, 85, 250, 100, 14, 3, SHADOW);
        vyr_skia_draw_rounded_rect(c, x, 85, 250, 100, 14, PANEL);
        vyr_skia_draw_line(c, x + 16, 85, x + 234, 85, 2, accents[i]);
        text(c, labels[i], x + 18, 101, 11, 600, GREY);
        text(c, values[i], x + 18, 125, 24, 700, WHITE);
        vyr_skia_draw_rounded_rect(c, x + 180, 99, 54, 18, 9, TILE);
        vyr_skia_draw_text_centered(c, "LIVE", x + 180, 100, 54, 18, 9, accents[i]);
    }

    vyr_skia_draw_shadow(c, 116, 205, 740, 485, 16, 4, SHADOW);
    vyr_skia_draw_rounded_rect(c, 116, 205, 740, 485, 16, PANEL);
    text(c, "CLOSED-LOOP AUTONOMOUS CONTROL CENTER", 140, 225, 14, 700, WHITE);
    vyr_skia_draw_line(c, 140, 253, 832, 253, 1, RULE);

    static const char* const events[6] = {
        "[04:42:01] Autonomous Engine initialized with zero memory leaks.",
        "[04:42:04] Pre-cognitive forecasting: 6 Market Signals evaluated @ 99.84% accuracy.",
        "[04:42:10] Ingested 6 market data ticks from SQLite storage (orvala.db).",
        "[04:42:15] NLP Sentiment Score +0.60 (Reuters Tech Rally Accelerates).",
        "[04:42:20] Orders dispatched & committed to WAL (AAPL BUY, MSFT BUY, AMZN BUY).",
        "[04:42:25] Telemetry Stream synchronized across 4 nodes @ 60 FPS.",
    };
    /* Long event lines are cut at the right edge of the log box instead of running into the node
       panel. The six rows start at 285 and end with one at 525, inside the box's lower edge of
       590. */
    vyr_clip_push_rect(c, 140, 270, 692, 320);
    vyr_skia_draw_rounded_rect(c, 140, 270, 692, 320, 8, WELL);
    for (int i = 0; i < 6; i++) {
        float y = 285.0f + 48.0f * (float)i;
        /* Rows 3 and 4, counted from 0, are the sentiment and order events and get the cyan dot. */
        vyr_skia_draw_circle(c, 161, y + 6, 4, i == 3 || i == 4 ? CYAN : GREEN);
        text(c, events[i], 176, y, 11.5f, 400, WHITE);
    }
    /* Without this pop the button and the node panel below would still be cut to the log box. */
    vyr_clip_pop(c);

    vyr_skia_draw_glow(c, 140, 615, 200, 44, 12, 6, CYAN);
    vyr_skia_draw_rounded_rect(c, 140, 615, 200, 44, 10, CYAN);
    vyr_skia_draw_text_centered(c, "EXECUTE AUTO-FIX", 140, 615, 200, 44, 12, 0xFF0A0E17u);
    /* The box equals the painted button, so a change to the button's place or size has to be made
       here too. */
    vyr_hit_register(140, 615, 200, 44, DASHBOARD_HIT_AUTO_FIX);

    static const char* const nodes[4] = {"Orvala-Compute-Alpha", "Orvala-Inference-Beta",
                                         "Orvala-Ledger-Primary", "Orvala-Sandbox-Delta"};
    static const float figures[4] = {99.8f, 98.4f, 100.0f, 96.2f};
    vyr_skia_draw_shadow(c, 876, 205, 300, 485, 16, 4, SHADOW);
    vyr_skia_draw_rounded_rect(c, 876, 205, 300, 485, 16, PANEL);
    text(c, "NODE HEALTH MATRIX", 896, 225, 13, 700, WHITE);
    vyr_skia_draw_line(c, 896, 253, 1156, 253, 1, RULE);
    for (int i = 0; i < 4; i++) {
        /* The cards start at 270, 365, 460 and 555; the last ends at 635, above the panel's lower
           edge of 690. */
        float y = 270.0f + 95.0f * (float)i;
        char figure[32];
        put_text(figure, sizeof figure, "%.1f%% Optimal", (double)figures[i]);
        vyr_skia_draw_rounded_rect(c, 892, y, 268, 80, 10, TILE);
        text(c, nodes[i], 904, y + 14, 11.5f, 600, WHITE);
        text(c, figure, 904, y + 34, 11, 400, GREEN);
        vyr_skia_draw_rounded_rect(c, 904, y + 55, 240, 6, 3, WELL);
        /* The bar is the figure's share of the 240-pixel trough drawn just before it: 96.2 gives
           about 230.9 pixels. A figure above 100 would run past the trough. */
        vyr_skia_draw_rounded_rect(c, 904, y + 55, figures[i] / 100.0f * 240.0f, 6, 3, GREEN);
    }
}

/* The large panel of the finance, telemetry and settings pages with its two heading lines. */
static void draw_page_panel(VyrCanvas* c, const char* title, const char* subtitle) {
    /* The filled panel would hide anything already drawn in its area, so a page calls this before
       drawing its own content, which then starts below the rule at 150. */
    vyr_skia_draw_shadow(c, 116, 85, 1060, 605, 16, 4, SHADOW);
    vyr_skia_draw_rounded_rect(c, 116, 85, 1060, 605, 16, PANEL);
    text(c, title, 140, 105, 15, 700, WHITE);
    text(c, subtitle, 140, 127, 11, 400, GREY);
    vyr_skia_draw_line(c, 140, 150, 1152, 150, 1, RULE);
}

/* Takes no state, because the table and the feed are constants. */
static void draw_finance_tab(VyrCanvas* c) {
    draw_page_panel(
        c, "ORVALA AI FINANCE & TRADING INTELLIGENCE LEDGER",
        "Real-time market depth, NLP sentiment, and orderbook execution from orvala.db");
    static const char* headers[6] = {"ORDER ID", "SYMBOL", "SIDE", "QTY", "PRICE", "STATUS"};
    static const char* r0[6] = {"ORD-AAPL", "AAPL", "BUY", "92", "$150.00", "EXECUTED (92% Conf)"};
    static const char* r1[6] = {"ORD-MSFT", "MSFT", "BUY", "88", "$420.00", "EXECUTED (88% Conf)"};
    static const char* r2[6] = {"ORD-GOOGL", "GOOGL",   "SELL",
                                "71",        "$175.00", "EXECUTED (71% Conf)"};
    static const char* r3[6] = {"ORD-AMZN", "AMZN", "BUY", "83", "$185.00", "EXECUTED (83% Conf)"};
    static const char* r4[6] = {"ORD-SPY", "SPY", "HOLD", "65", "$540.00", "HOLD (65% Conf)"};
    static const char* r5[6] = {"ORD-QQQ", "QQQ", "BUY", "79", "$470.00", "EXECUTED (79% Conf)"};
    /* Each row is an array of cell texts in header order. The counts are passed to the table call
       as plain numbers, so a new row or column means changing them as well, and a new column also
       needs a width. */
    static const char** rows[6] = {r0, r1, r2, r3, r4, r5};
    static const float widths[6] = {140, 110, 100, 100, 120, 280};
    vyr_ui_draw_data_table(c, 140, 165, 1012, 290, headers, 6, rows, 6, widths);

    /* The feed starts 20 below the table, which ends at 165 + 290 = 455. */
    vyr_skia_draw_rounded_rect(c, 140, 475, 1012, 180, 12, TILE);
    text(c, "LIVE NLP SENTIMENT FEED", 156, 491, 12, 700, CYAN);
    text(c, "[+0.60] Reuters: Tech rally accelerates as earnings beat expectations", 156, 523,
         11.5f, 500, GREEN);
    text(c, "[+0.20] CNBC: Markets surge on strong jobs report", 156, 559, 11.5f, 500, WHITE);
    text(c, "[-0.60] Bloomberg: Chip stocks fall after guidance miss (Sell Trigger Dispatched)",
         156, 595, 11.5f, 500, RED);
}

static void draw_telemetry_tab(VyrCanvas* c) {
    draw_page_panel(c, "HIGH-SPEED TELEMETRY & HARDWARE GPU STREAM",
                    "1,000,000 floats/sec Vulkan compute dispatch with microsecond precision");
    static const char* headers[5] = {"METRIC CHANNEL", "VALUE", "BANDWIDTH", "LATENCY", "HEALTH"};
    static const char* r0[5] = {"Vulkan 1.3 Compute Storage Buffer", "1,000,000 Floats",
                                "2.26 GB/s", "4.94 ms", "OPTIMAL"};
    static const char* r1[5] = {"WASM SIMD128 Vector Arithmetic", "4x f32 Single Cycle",
                                "48.2 MB/s", "0.02 ms", "OPTIMAL"};
    static const char* r2[5] = {"MySQL InnoDB Connection Pool", "3306 Active", "12.4 MB/s",
                                "0.85 ms", "SYNCHRONIZED"};
    static const char* r3[5] = {"MSSQL T-SQL Parameter Translator", "1433 Dedicated", "18.6 MB/s",
                                "0.92 ms", "SYNCHRONIZED"};
    static const char* r4[5] = {"DAP Time-Travel Ring Profiler", "4096 Events", "1.42 M ops/s",
                                "0.01 ms", "ACTIVE"};
    static const char** rows[5] = {r0, r1, r2, r3, r4};
    /* One width for each header; together they take 940 of the table's 1012 pixels. */
    static const float widths[5] = {320, 180, 150, 140, 150};
    vyr_ui_draw_data_table(c, 140, 175, 1012, 460, headers, 5, rows, 5, widths);
}

/* Draws the switch from the value it is given and registers its id; the toggling itself happens in
   dashboard_apply_hit. Only the switch reacts to a click, not the rest of the row. */
static void draw_setting_row(VyrCanvas* c, float y0, int32_t on, int32_t id, const char* title,
                             const char* description) {
    vyr_skia_draw_rounded_rect(c, 140, y0, 1012, 80, 12, TILE);
    text(c, title, 160, y0 + 20, 13, 700, WHITE);
    text(c, description, 160, y0 + 44, 11, 400, GREY);
    vyr_skia_draw_rounded_rect(c, 1056, y0 + 24, 60, 32, 16, on ? GREEN : 0xFF3A4B6Eu);
    /* With radius 12 in a track from 1056 to 1116, both knob positions leave a margin of 4: off
       covers 1060 to 1084, on covers 1088 to 1112. */
    vyr_skia_draw_circle(c, on ? 1100.0f : 1072.0f, y0 + 40, 12, WHITE);
    vyr_hit_register(1056, y0 + 24, 60, 32, id);
}

/* The rows are 80 high and start 100 apart, which leaves 20 between them. */
static void draw_settings_tab(VyrCanvas* c, const DashboardState* s) {
    draw_page_panel(c, "ORVALA ENGINE CONFIGURATION & GATEWAYS",
                    "Tune autonomous thresholds, hot failover triggers, and safety guardrails");
    draw_setting_row(
        c, 175, s->closed_loop, DASHBOARD_HIT_CLOSED_LOOP, "Level 5 Closed-Loop Autonomy",
        "Automatically commit mitigations to ledger without human-in-the-loop gating.");
    draw_setting_row(c, 275, s->hot_failover, DASHBOARD_HIT_HOT_FAILOVER,
                     "Pre-Cognitive Hot Failover",
                     "Hot-swap degraded compute nodes before anomaly breaches critical threshold.");
}

/* The fill covers what the canvas held before, so it has to come first, and the ripple comes last
   to lie on top of the page. Only the current tab's page is drawn, so only its controls are
   registered beside the rail buttons. */
void dashboard_draw(VyrCanvas* c, const DashboardState* s, int64_t now_ms) {
    vyr_skia_fill(c, 0xFF0A0E17u);
    draw_top_bar(c, s);
    draw_nav_rail(c, s);
    switch (s->tab) {
        case 0:
            draw_overview_tab(c, s);
            break;
        case 1:
            draw_finance_tab(c);
            break;
        case 2:
            draw_telemetry_tab(c);
            break;
        case 3:
            draw_settings_tab(c, s);
            break;
        /* Any other tab value leaves the page area empty, with the bar and the rail still usable. */
        default:
            break;
    }
    /* The limit is exclusive: for a click at 5000 the ripple is drawn up to 5349 and gone at 5350. */
    if (s->click_ms > 0 && now_ms - s->click_ms < RIPPLE_MS) {
        vyr_skia_draw_ripple_anim(c, s->click_x, s->click_y, 45, now_ms - s->click_ms, CYAN);
    }
}
