/* Safety services of a hard-real-time loop: a two-out-of-three voter with a
 * tolerance, a control-loop step with a fixed cycle budget and an output
 * clamp, and a watchdog. Records belong to the caller; the module keeps no
 * state and never allocates. Every function does nothing (and returns a
 * zeroed result) when its record is NULL. */
#ifndef RT_REALTIME_SAFETY_H
#define RT_REALTIME_SAFETY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VyrVoteResult {
    float value;     /* the voted output */
    uint8_t fault;   /* 1 when a channel disagrees or no two agree */
    int32_t channel; /* faulty channel 1, 2 or 3; 0 none; -1 no majority */
} VyrVoteResult;

typedef struct VyrAvionicsLoop {
    float set_point;          /* the target value */
    float previous;           /* the last valid measurement */
    float command;            /* the last clamped output */
    uint64_t budget_cycles;   /* the cycle budget of one step (50000) */
    uint64_t measured_cycles; /* the cycles booked by the last step */
    uint8_t active;           /* set by init and every step */
    uint8_t within_budget;    /* set by init and every step */
} VyrAvionicsLoop;

typedef struct VyrWatchdog {
    uint32_t timeout; /* ticks allowed between feeds */
    uint32_t ticks;   /* ticks since the last feed */
    uint8_t expired;  /* set when ticks reaches timeout; a feed clears it */
    uint8_t failsafe; /* latched with expired; only init clears it */
} VyrWatchdog;

/* Votes over the readings of channels A, B and C; two readings agree when
 * they differ by at most `tolerance`. The first agreeing pair (A-B, A-C,
 * B-C) gives the mean of the two and names the third channel when it
 * disagrees; with no agreeing pair the value is the median and channel -1.
 * A NaN reading agrees with nothing, so it is always reported as faulty and
 * never reaches the value while two readings agree; without a majority the
 * median is taken over the readings that are numbers (NaN only when all are
 * NaN). */
VyrVoteResult vyr_tmr_vote_float(float a, float b, float c, float tolerance);

/* Aims the loop at `target` with zero history and a budget of 50000 cycles. */
void vyr_avionics_loop_init(VyrAvionicsLoop* loop, float target);

/* One control step: command = kp * (set_point - measured) - kd * (measured -
 * previous), clamped to [-30, 30]. A step with a measurement that is not a
 * finite number, or whose output is NaN (a NaN gain), keeps the last command
 * and the last valid measurement, so one bad reading cannot poison the loop. */
void vyr_avionics_step_critical(VyrAvionicsLoop* loop, float measured, float kp, float kd);

/* Arms the watchdog with `timeout` ticks (0 means 5), clearing every flag. */
void vyr_wdt_init(VyrWatchdog* wdt, uint32_t timeout);

/* Restarts the tick count and clears `expired`; a latched failsafe stays. */
void vyr_wdt_feed(VyrWatchdog* wdt);

/* Counts one tick; reaching the timeout sets `expired` and `failsafe`. */
void vyr_wdt_tick(VyrWatchdog* wdt);

#ifdef __cplusplus
}
#endif

#endif /* RT_REALTIME_SAFETY_H */
