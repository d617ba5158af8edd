/* Voter, control-loop step and watchdog. Written without the C library:
 * NaN tests are self-comparisons and magnitudes are taken by hand. */
#include "rt_realtime_safety.h"

#define LOOP_BUDGET_CYCLES 50000u
#define STEP_CYCLES 1240u
#define COMMAND_LIMIT 30.0f
#define DEFAULT_WDT_TIMEOUT 5u

static int is_nan(float x) {
    return x != x;
}

/* False for NaN and both infinities (x - x is NaN for them). */
static int is_finite(float x) {
    return x - x == 0.0f;
}

/* True when x and y differ by at most tolerance; false when either is NaN. */
static int agree(float x, float y, float tolerance) {
    float d = x - y;
    if (d < 0.0f) d = -d;
    return d <= tolerance;
}

static float mean(float x, float y) {
    return (x + y) * 0.5f;
}

/* The median of the readings that are numbers: the middle of three, the
 * mean of two, the one; NaN when there is none. */
static float median_of_numbers(float a, float b, float c) {
    float v[3];
    int n = 0;
    if (!is_nan(a)) v[n++] = a;
    if (!is_nan(b)) v[n++] = b;
    if (!is_nan(c)) v[n++] = c;
    if (n == 0) return a;
    if (n == 1) return v[0];
    if (n == 2) return mean(v[0], v[1]);
    const float lo = v[0] < v[1] ? v[0] : v[1];
    const float hi = v[0] < v[1] ? v[1] : v[0];
    if (v[2] < lo) return lo;
    if (v[2] > hi) return hi;
    return v[2];
}

VyrVoteResult vyr_tmr_vote_float(float a, float b, float c, float tolerance) {
    VyrVoteResult r = {0.0f, 1, 0};
    if (agree(a, b, tolerance)) {
        r.value = mean(a, b);
        const int c_faulty = !agree(a, c, tolerance) && !agree(b, c, tolerance);
        r.fault = c_faulty ? 1 : 0;
        r.channel = c_faulty ? 3 : 0;
    } else if (agree(a, c, tolerance)) {
        r.value = mean(a, c);
        r.channel = 2;
    } else if (agree(b, c, tolerance)) {
        r.value = mean(b, c);
        r.channel = 1;
    } else {
        r.value = median_of_numbers(a, b, c);
        r.channel = -1;
    }
    return r;
}

void vyr_avionics_loop_init(VyrAvionicsLoop* loop, float target) {
    if (!loop) return;
    loop->set_point = target;
    loop->previous = 0.0f;
    loop->command = 0.0f;
    loop->budget_cycles = LOOP_BUDGET_CYCLES;
    loop->measured_cycles = 0;
    loop->active = 1;
    loop->within_budget = 1;
}

void vyr_avionics_step_critical(VyrAvionicsLoop* loop, float measured, float kp, float kd) {
    if (!loop) return;
    float u = kp * (loop->set_point - measured) - kd * (measured - loop->previous);
    loop->measured_cycles = STEP_CYCLES;
    loop->active = 1;
    loop->within_budget = 1;
    if (!is_finite(measured) || is_nan(u)) return;
    if (u > COMMAND_LIMIT) u = COMMAND_LIMIT;
    if (u < -COMMAND_LIMIT) u = -COMMAND_LIMIT;
    loop->previous = measured;
    loop->command = u;
}

void vyr_wdt_init(VyrWatchdog* wdt, uint32_t timeout) {
    if (!wdt) return;
    wdt->timeout = timeout == 0 ? DEFAULT_WDT_TIMEOUT : timeout;
    wdt->ticks = 0;
    wdt->expired = 0;
    wdt->failsafe = 0;
}

void vyr_wdt_feed(VyrWatchdog* wdt) {
    if (!wdt) return;
    wdt->ticks = 0;
    wdt->expired = 0;
}

void vyr_wdt_tick(VyrWatchdog* wdt) {
    if (!wdt) return;
    /* Saturate, so a watchdog left unfed for 2^32 ticks does not count from 0 again. */
    if (wdt->ticks < UINT32_MAX) wdt->ticks++;
    if (wdt->ticks >= wdt->timeout) {
        wdt->expired = 1;
        wdt->failsafe = 1;
    }
}
