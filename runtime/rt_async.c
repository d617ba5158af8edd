/* Futures, the polling event loop and the run-to-completion scheduler. */
#include "rt_async.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/vyr_sys.h"
#include "rt_panic.h"

enum { STATE_PENDING = 0, STATE_DONE = 1, STATE_ERROR = 2 };
enum { INITIAL_CAPACITY = 256, MAX_TASKS = 256 };

/* Idle passes (pending futures polled, none finished) that only yield the processor before
 * the loop starts sleeping a millisecond between passes. */
enum { YIELDING_PASSES = 64 };

struct VyrEventLoop {
    VyrFuture* futures;
    int32_t count;
    int32_t capacity;
};

typedef struct {
    VyrTaskFn fn;
    void* arg;
} VyrTask;

struct VyrScheduler {
    VyrTask tasks[MAX_TASKS];
    int32_t count;
    int32_t running;
};

/* The state is written last with release order and read with acquire order, so a thread that
 * sees a future done also sees its value and detail. */
static int32_t state_of(VyrFuture future) {
    return __atomic_load_n(&future->state, __ATOMIC_ACQUIRE);
}

VyrFuture vyr_future_new(VyrPollFn poll, void* user_data) {
    VyrFuture future = rt_xcalloc(1, sizeof *future);
    future->user_data = user_data;
    future->poll = poll;
    return future;
}

void vyr_future_complete(VyrFuture future, int64_t value) {
    future->value = value;
    __atomic_store_n(&future->state, STATE_DONE, __ATOMIC_RELEASE);
}

void vyr_future_error(VyrFuture future, int code, int64_t detail) {
    future->value = (int64_t)(uint32_t)code;
    future->detail = detail;
    __atomic_store_n(&future->state, STATE_ERROR, __ATOMIC_RELEASE);
}

VyrEventLoop* vyr_event_loop_new(void) {
    VyrEventLoop* loop = rt_xmalloc(sizeof *loop);
    loop->futures = rt_xmalloc(INITIAL_CAPACITY * sizeof(VyrFuture));
    loop->count = 0;
    loop->capacity = INITIAL_CAPACITY;
    return loop;
}

void vyr_event_loop_submit(VyrEventLoop* loop, VyrFuture future) {
    if (loop->count == loop->capacity) {
        if (loop->capacity > INT32_MAX / 2) rt_panic("event loop holds too many futures");
        loop->capacity *= 2;
        loop->futures = rt_xrealloc(loop->futures, (size_t)loop->capacity * sizeof(VyrFuture));
    }
    loop->futures[loop->count++] = future;
}

/* Waits a little after a pass in which nothing finished, so a loop whose futures wait for
 * another thread or the system does not keep a processor busy. */
static void back_off(int idle_passes) {
    if (idle_passes < YIELDING_PASSES) {
        vyr_sys_yield();
    } else {
        vyr_sys_sleep_ms(1);
    }
}

int64_t vyr_future_await(VyrFuture future) {
    int idle_passes = 0;
    while (state_of(future) == STATE_PENDING) {
        if (future->poll != NULL) future->poll(future);
        if (state_of(future) == STATE_PENDING) back_off(idle_passes++);
    }
    if (state_of(future) == STATE_ERROR) {
        fflush(stdout);
        fprintf(stderr, "vyr runtime error: awaited future failed with code %d\n",
                (int)(int32_t)(future->value & 0xffffffff));
        exit(1);
    }
    return future->value;
}

int64_t vyr_future_take(VyrFuture future) {
    int64_t value = vyr_future_await(future);
    free(future);
    return value;
}

void vyr_future_release(VyrFuture* held) {
    free(*held);
    *held = NULL;
}

void vyr_future_release_boxed(VyrFuture* held) {
    if (*held != NULL && state_of(*held) == STATE_DONE) free((void*)(intptr_t)(*held)->value);
    vyr_future_release(held);
}

void vyr_event_loop_run(VyrEventLoop* loop) {
    int idle_passes = 0;
    for (;;) {
        int found_pending = 0, pollable = 0, progress = 0;
        int32_t count_before = loop->count;
        /* The count is read afresh: a future submitted during the pass is visited in it. The
         * array may move when a poll function submits, so it is indexed afresh too. */
        for (int32_t i = 0; i < loop->count; i++) {
            VyrFuture future = loop->futures[i];
            if (state_of(future) != STATE_PENDING) continue;
            found_pending = 1;
            if (future->poll == NULL) continue;
            pollable = 1;
            future->poll(future);
            if (state_of(future) != STATE_PENDING) progress = 1;
        }
        /* Pending futures without a poll function can only be finished by code outside the
         * loop; the loop returns rather than pass over them for ever. */
        if (!found_pending || !pollable) return;
        if (progress || loop->count != count_before) {
            idle_passes = 0;
        } else {
            back_off(idle_passes++);
        }
    }
}

static int compare_handles(const void* a, const void* b) {
    uintptr_t x = (uintptr_t) * (const VyrFuture*)a;
    uintptr_t y = (uintptr_t) * (const VyrFuture*)b;
    return (x > y) - (x < y);
}

void vyr_event_loop_free(VyrEventLoop* loop) {
    /* A future submitted twice sits in the array twice but is freed once. */
    qsort(loop->futures, (size_t)loop->count, sizeof(VyrFuture), compare_handles);
    for (int32_t i = 0; i < loop->count; i++) {
        if (i == 0 || loop->futures[i] != loop->futures[i - 1]) free(loop->futures[i]);
    }
    free(loop->futures);
    free(loop);
}

void rt_yield(void) {}

VyrScheduler* rt_scheduler_new(void) {
    return rt_xcalloc(1, sizeof(VyrScheduler));
}

void rt_scheduler_spawn(VyrScheduler* scheduler, VyrTaskFn fn, void* arg) {
    if (scheduler->count >= MAX_TASKS) return;
    scheduler->tasks[scheduler->count].fn = fn;
    scheduler->tasks[scheduler->count].arg = arg;
    scheduler->count++;
}

void rt_scheduler_run(VyrScheduler* scheduler) {
    /* The count is read afresh after every task: tasks spawned by running tasks run in this
     * call, in spawn order. */
    for (scheduler->running = 0; scheduler->running < scheduler->count; scheduler->running++) {
        VyrTask task = scheduler->tasks[scheduler->running];
        task.fn(task.arg);
    }
    free(scheduler);
}
