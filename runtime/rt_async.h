/* Futures, a polling event loop and a run-to-completion task scheduler, all on the calling
 * thread. Generated async functions return a VyrFuture made by vyr_future_new. */
#ifndef VYR_RT_ASYNC_H
#define VYR_RT_ASYNC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VyrFutureRecord* VyrFuture;

/* Called by the event loop while its future is pending; may complete it. */
typedef void (*VyrPollFn)(VyrFuture future);

struct VyrFutureRecord {
    int32_t state;   /* 0 pending, 1 done, 2 error */
    int64_t value;   /* completion value; for an error the code in the low 32 bits */
    int64_t detail;  /* set by vyr_future_error */
    void* user_data; /* given at creation */
    VyrPollFn poll;  /* may be NULL */
};

typedef struct VyrEventLoop VyrEventLoop;
typedef struct VyrScheduler VyrScheduler;

/* A task of the scheduler: a function and its argument. */
typedef void (*VyrTaskFn)(void* arg);

/* A new pending future with value 0 (heap, zero-filled). */
VyrFuture vyr_future_new(VyrPollFn poll, void* user_data);

/* Marks the future done with value; the state is stored last, with release order, so any
 * thread may complete a future another thread polls. */
void vyr_future_complete(VyrFuture future, int64_t value);

/* Marks the future failed: code in the low 32 bits of value, detail stored. */
void vyr_future_error(VyrFuture future, int code, int64_t detail);

/* The value of a future, for `await`: while it is pending its poll function (if any) is called,
 * and between calls that leave it pending the processor is yielded, then a millisecond slept
 * (another thread may complete it). A failed future ends the program: "vyr runtime error:
 * awaited future failed with code C" on standard error, exit code 1. The future is not freed. */
int64_t vyr_future_await(VyrFuture future);

/* vyr_future_await, then frees the future record, for a future nothing else holds (the one a
 * call has just returned). A value the future holds by address stays the caller's. */
int64_t vyr_future_take(VyrFuture future);

/* Cleanups for a variable that alone holds a future: free the record, and with _boxed also
 * the heap copy of a value wider than 64 bits that a finished future points to. A NULL
 * future is ignored. */
void vyr_future_release(VyrFuture* held);
void vyr_future_release_boxed(VyrFuture* held);

/* A loop with no futures and room for 256. Free with vyr_event_loop_free. */
VyrEventLoop* vyr_event_loop_new(void);

/* Hands the future to the loop, which owns it from then on. */
void vyr_event_loop_submit(VyrEventLoop* loop, VyrFuture future);

/* Polls pending futures in passes until a pass finds none pending, or finds pending only
 * futures without a poll function (which only code outside the loop can finish). After a pass
 * in which nothing finished it yields the processor, then sleeps a millisecond, so waiting
 * does not keep a processor busy. Future states are read with acquire order: a future
 * completed by another thread is seen with its value. */
void vyr_event_loop_run(VyrEventLoop* loop);

/* Frees every submitted future record once, even one submitted twice (not their user data),
 * then the loop. */
void vyr_event_loop_free(VyrEventLoop* loop);

/* Does nothing: everything runs on one thread. */
void rt_yield(void);

/* An empty scheduler with room for 256 tasks. */
VyrScheduler* rt_scheduler_new(void);

/* Appends a task; ignored once 256 tasks exist. */
void rt_scheduler_spawn(VyrScheduler* scheduler, VyrTaskFn fn, void* arg);

/* Runs every task in spawn order, including tasks spawned while running, then frees the
 * scheduler. */
void rt_scheduler_run(VyrScheduler* scheduler);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_ASYNC_H */
