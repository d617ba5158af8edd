/* The operations dashboard's state, its reaction to clicks and the drawing of one frame,
 * apart from its window. */
#ifndef VYR_SAMPLE_DASHBOARD_H
#define VYR_SAMPLE_DASHBOARD_H

#include <stdint.h>

#include "rt_ui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Hit ids of the clickable parts. */
enum {
    DASHBOARD_HIT_RAIL = 101, /* 101 to 104: the four rail buttons */
    DASHBOARD_HIT_AUTO_FIX = 201,
    DASHBOARD_HIT_CLOSED_LOOP = 204,
    DASHBOARD_HIT_HOT_FAILOVER = 205,
};

typedef struct DashboardState {
    int32_t tab;          /* 0 overview, 1 finance, 2 telemetry, 3 engine settings */
    int32_t closed_loop;  /* switch "Level 5 Closed-Loop Autonomy" */
    int32_t hot_failover; /* switch "Pre-Cognitive Hot Failover" */
    int32_t anomalies;
    float health; /* percent, in the top bar */
    int32_t mitigations;
    int64_t click_ms; /* time of the last click, 0 before the first */
    float click_x, click_y;
    int64_t frames;
} DashboardState;

/* The start state. */
void dashboard_init(DashboardState* s);

/* The effect of a click on the part with this hit id; other ids (-1 included) change nothing. */
void dashboard_apply_hit(DashboardState* s, int32_t id);

/* A click at (x, y) at time now_ms: starts the ripple there and applies the hit id that the
 * frame's hit table gives for the point. */
void dashboard_click(DashboardState* s, float x, float y, int64_t now_ms);

/* One frame at time now_ms: background, top bar, rail, the page of the tab and the click
 * ripple; registers the clickable parts in the hit table (begin the frame first). */
void dashboard_draw(VyrCanvas* canvas, const DashboardState* s, int64_t now_ms);

#ifdef __cplusplus
}
#endif

#endif /* VYR_SAMPLE_DASHBOARD_H */
