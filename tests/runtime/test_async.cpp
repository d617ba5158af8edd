// Futures, the polling event loop and the run-to-completion scheduler.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rt_async.h"

extern "C" {
#include "platform/vyr_sys.h"
}

namespace {

TEST(RtFuture, SettersLeaveStateValueAndDetail) {
    int user = 0;
    VyrFuture f = vyr_future_new(nullptr, &user);
    EXPECT_EQ(f->state, 0);
    EXPECT_EQ(f->value, 0);
    EXPECT_EQ(f->user_data, &user);
    EXPECT_EQ(f->poll, nullptr);
    vyr_future_complete(f, 42);
    EXPECT_EQ(f->state, 1);
    EXPECT_EQ(f->value, 42);
    // The setters do not look at the previous state.
    vyr_future_error(f, -1, 7);
    EXPECT_EQ(f->state, 2);
    EXPECT_EQ(f->value & 0xffffffff, 0xffffffff);
    EXPECT_EQ(f->detail, 7);
    vyr_future_error(f, 3, -9);
    EXPECT_EQ(f->value, 3);
    EXPECT_EQ(f->detail, -9);
    free(f);
}

// User data of the counting futures: polls so far, and the poll that completes it.
struct Counter {
    int polls = 0;
    int done_at = 1;
};

void count_and_maybe_complete(VyrFuture f) {
    auto* c = static_cast<Counter*>(f->user_data);
    if (++c->polls == c->done_at) vyr_future_complete(f, c->polls);
}

TEST(RtFuture, AwaitPollsUntilDoneAndGivesTheValue) {
    Counter c;
    c.done_at = 3;
    VyrFuture f = vyr_future_new(count_and_maybe_complete, &c);
    EXPECT_EQ(vyr_future_await(f), 3);
    EXPECT_EQ(c.polls, 3);
    // A finished future is not polled again.
    EXPECT_EQ(vyr_future_await(f), 3);
    EXPECT_EQ(c.polls, 3);
    free(f);
}

// Taking waits as await does and frees the record (the asan build of these
// tests reports a record left behind); the user data stays the caller's.
TEST(RtFuture, TakeWaitsThenFreesTheRecord) {
    Counter c;
    c.done_at = 2;
    VyrFuture f = vyr_future_new(count_and_maybe_complete, &c);
    EXPECT_EQ(vyr_future_take(f), 2);
    EXPECT_EQ(c.polls, 2);
}

TEST(RtFuture, AwaitOfAFailedFutureEndsTheProgramWithItsCode) {
    EXPECT_EXIT(
        {
            VyrFuture f = vyr_future_new(nullptr, nullptr);
            vyr_future_error(f, 7, 0);
            vyr_future_await(f);
        },
        ::testing::ExitedWithCode(1), "vyr runtime error: awaited future failed with code 7\n");
}

TEST(RtEventLoop, EmptyLoopReturns) {
    VyrEventLoop* loop = vyr_event_loop_new();
    vyr_event_loop_run(loop);
    vyr_event_loop_run(loop);
    vyr_event_loop_free(loop);
}

TEST(RtEventLoop, FutureCompletedAtFirstPollIsPolledOnce) {
    Counter c;
    VyrEventLoop* loop = vyr_event_loop_new();
    VyrFuture f = vyr_future_new(count_and_maybe_complete, &c);
    vyr_event_loop_submit(loop, f);
    vyr_event_loop_run(loop);
    EXPECT_EQ(c.polls, 1);
    EXPECT_EQ(f->state, 1);
    // Done futures stay in the loop and are not polled again.
    vyr_event_loop_run(loop);
    EXPECT_EQ(c.polls, 1);
    vyr_event_loop_free(loop);
}

TEST(RtEventLoop, GrowsPastItsFirstCapacityAndPollsEveryFuture) {
    for (int n : {255, 256, 257, 513, 2000}) {
        std::vector<Counter> counters(n);
        VyrEventLoop* loop = vyr_event_loop_new();
        for (int i = 0; i < n; i++) {
            counters[i].done_at = 1 + i % 4;
            vyr_event_loop_submit(loop, vyr_future_new(count_and_maybe_complete, &counters[i]));
        }
        vyr_event_loop_run(loop);
        for (int i = 0; i < n; i++) ASSERT_EQ(counters[i].polls, 1 + i % 4) << n << " " << i;
        vyr_event_loop_free(loop);
    }
}

// A poll function that submits a second future into the loop that polls it; the new future
// is visited in the same pass.
struct Spawner {
    VyrEventLoop* loop;
    Counter child;
    int polls = 0;
};

void spawn_child(VyrFuture f) {
    auto* s = static_cast<Spawner*>(f->user_data);
    s->polls++;
    // Enough children to move the array while the pass walks it.
    for (int i = 0; i < 300; i++) {
        vyr_event_loop_submit(s->loop, vyr_future_new(nullptr, nullptr));
    }
    vyr_event_loop_submit(s->loop, vyr_future_new(count_and_maybe_complete, &s->child));
    vyr_future_complete(f, 1);
}

TEST(RtEventLoop, FutureSubmittedDuringAPassIsPolledInIt) {
    Spawner s;
    s.loop = vyr_event_loop_new();
    s.child.done_at = 3;
    vyr_event_loop_submit(s.loop, vyr_future_new(spawn_child, &s));
    vyr_event_loop_run(s.loop);
    EXPECT_EQ(s.polls, 1);
    EXPECT_EQ(s.child.polls, 3);
    vyr_event_loop_free(s.loop);
}

TEST(RtEventLoop, ReturnsWhenOnlyFuturesWithoutPollFunctionArePending) {
    // Futures like those generated async functions return: no poll function.
    VyrEventLoop* loop = vyr_event_loop_new();
    VyrFuture waiting = vyr_future_new(nullptr, nullptr);
    Counter c;
    c.done_at = 5;
    vyr_event_loop_submit(loop, waiting);
    vyr_event_loop_submit(loop, vyr_future_new(count_and_maybe_complete, &c));
    vyr_event_loop_run(loop);
    EXPECT_EQ(c.polls, 5);
    EXPECT_EQ(waiting->state, 0);
    vyr_event_loop_free(loop);
}

TEST(RtEventLoop, FutureSubmittedTwiceIsFreedOnce) {
    // Under the sanitizers a second free of the record is reported.
    VyrEventLoop* loop = vyr_event_loop_new();
    VyrFuture f = vyr_future_new(nullptr, nullptr);
    VyrFuture g = vyr_future_new(nullptr, nullptr);
    vyr_future_complete(f, 1);
    vyr_event_loop_submit(loop, f);
    vyr_event_loop_submit(loop, g);
    vyr_event_loop_submit(loop, f);
    vyr_event_loop_submit(loop, g);
    vyr_event_loop_submit(loop, f);
    vyr_event_loop_run(loop);
    vyr_event_loop_free(loop);
}

// Completes once 60 ms have passed since its first poll.
struct Timer {
    int64_t start = 0;
    int polls = 0;
};

void complete_after_60ms(VyrFuture f) {
    auto* t = static_cast<Timer*>(f->user_data);
    int64_t now = vyr_sys_monotonic_ns();
    if (t->polls++ == 0) t->start = now;
    if (now - t->start >= 60 * 1000000LL) vyr_future_complete(f, 0);
}

TEST(RtEventLoop, WaitingDoesNotSpinTheProcessor) {
    Timer t;
    VyrEventLoop* loop = vyr_event_loop_new();
    vyr_event_loop_submit(loop, vyr_future_new(complete_after_60ms, &t));
    vyr_event_loop_run(loop);
    // Polling flat out makes hundreds of thousands of passes in 60 ms; between passes in
    // which nothing finished the loop yields and then sleeps.
    EXPECT_LT(t.polls, 2000);
    vyr_event_loop_free(loop);
}

// The scheduler's tasks log their number; task 1 spawns 100 and 101 into its scheduler.
struct Log {
    VyrScheduler* scheduler;
    std::vector<int> order;
};
struct Task {
    Log* log;
    int id;
};
std::vector<Task> g_spawned;

void log_task(void* arg) {
    auto* task = static_cast<Task*>(arg);
    task->log->order.push_back(task->id);
    if (task->id == 1) {
        for (Task& child : g_spawned) rt_scheduler_spawn(task->log->scheduler, log_task, &child);
    }
}

TEST(RtScheduler, RunsTasksInSpawnOrderWithTasksSpawnedWhileRunning) {
    Log log;
    log.scheduler = rt_scheduler_new();
    std::vector<Task> tasks = {{&log, 0}, {&log, 1}, {&log, 2}};
    g_spawned = {{&log, 100}, {&log, 101}};
    for (Task& t : tasks) rt_scheduler_spawn(log.scheduler, log_task, &t);
    rt_scheduler_run(log.scheduler);  // frees the scheduler
    EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 100, 101}));
}

TEST(RtScheduler, DropsTasksPastTheCap) {
    for (int spawned : {0, 1, 255, 256, 257, 400}) {
        Log log;
        log.scheduler = rt_scheduler_new();
        std::vector<Task> tasks(spawned);
        for (int i = 0; i < spawned; i++) {
            tasks[i] = {&log, i + 2};  // never 1: no task spawns here
            rt_scheduler_spawn(log.scheduler, log_task, &tasks[i]);
        }
        rt_scheduler_run(log.scheduler);
        ASSERT_EQ(log.order.size(), static_cast<size_t>(spawned < 256 ? spawned : 256)) << spawned;
        if (spawned > 0) {
            EXPECT_EQ(log.order.back(), (spawned < 256 ? spawned : 256) + 1);
        }
    }
}

}  // namespace
