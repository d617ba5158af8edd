// Mutexes, threads, the language-level layer and futures finished by other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "../boxed_text.h"
#include "rt_async.h"
#include "rt_concurrency.h"
#include "rt_thread.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace {

// The counter is a plain integer, so the mutex alone keeps the threads' increments apart. The test
// reads it only after joining them.
struct Shared {
    VyrMutex mutex;
    int64_t counter = 0;
};

constexpr int kIncrements = 20000;

// Each increment takes the mutex twice: its owner may enter again.
uint32_t add_under_lock(void* arg) {
    auto* s = static_cast<Shared*>(arg);
    for (int i = 0; i < kIncrements; i++) {
        vyr_mutex_lock(s->mutex);
        vyr_mutex_lock(s->mutex);
        s->counter++;
        vyr_mutex_unlock(s->mutex);
        vyr_mutex_unlock(s->mutex);
    }
    return 0;
}

TEST(RtMutex, ReentryByItsOwnerAndMutualExclusion) {
    Shared s;
    s.mutex = vyr_mutex_create();
    VyrThread threads[4];
    for (VyrThread& t : threads) t = vyr_thread_create(add_under_lock, &s);
    for (VyrThread t : threads) vyr_thread_join(t);
    // 4 threads times 20000 rounds is 80000; one increment lost to an overlap would leave the
    // counter lower.
    EXPECT_EQ(s.counter, 4 * kIncrements);
    vyr_mutex_destroy(s.mutex);
}

TEST(RtMutexDeathTest, UnlockByAThreadThatDoesNotHoldItEndsTheProcess) {
    // The threadsafe style runs the test again in a fresh child process instead of continuing from
    // a bare fork, which matters in a binary that also starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VyrMutex m = vyr_mutex_create();
    // Only the child process dies. The parent's mutex was never locked, and the test goes on to
    // destroy it.
    EXPECT_DEATH(vyr_mutex_unlock(m), "mutex unlocked by a thread that does not hold it");
    vyr_mutex_destroy(m);
}

TEST(RtConcurrency, LanguageMutexLocksAgainByItsOwner) {
    VyrResult r = mutex_new();
    ASSERT_EQ(r.tag, RESULT_OK);
    auto* m = static_cast<VyrMutexRecord*>(r.data.ptr_val);
    mutex_lock(m);
    mutex_lock(m);
    mutex_unlock(m);
    mutex_unlock(m);
    vyr_mutex_destroy(m);
}

TEST(RtConcurrency, ChannelRecvGivesSomeOrNone) {
    VyrResult r = channel_new();
    ASSERT_EQ(r.tag, RESULT_OK);
    auto* c = static_cast<VyrChannel*>(r.data.ptr_val);
    channel_send(c, 0);
    channel_send(c, 5);
    // A negative number checks that the sign survives the trip through the channel.
    channel_send(c, -3);
    VyrOption zero = channel_recv(c);
    EXPECT_EQ(zero.tag, OPTION_NONE);  // 0 cannot be told from the end of the channel
    VyrOption five = channel_recv(c);
    EXPECT_EQ(five.tag, OPTION_SOME);
    EXPECT_EQ(five.data.int_val, 5);
    EXPECT_EQ(channel_recv(c).data.int_val, -3);
    vyr_channel_close(c);
    EXPECT_EQ(channel_recv(c).tag, OPTION_NONE);
    vyr_channel_destroy(c);
}

std::atomic<int> g_set_by_thread{0};

uint32_t set_global(void* arg) {
    g_set_by_thread.store(*static_cast<int*>(arg));
    return 0;
}

TEST(RtConcurrency, SpawnThreadReturnsAfterTheFunctionHasRun) {
    int value = 17;
    // The thread reads value through a pointer into this stack frame, which holds because the call
    // returns only after the function has run.
    VyrResult r = spawn_thread(set_global, &value);
    EXPECT_EQ(r.tag, RESULT_OK);
    EXPECT_EQ(r.data.int_val, 0);
    EXPECT_EQ(g_set_by_thread.load(), 17);
}

#ifdef __linux__
TEST(RtConcurrency, SpawnThreadReportsAThreadThatCouldNotStart) {
    // A default stack far larger than the address space lets no thread start.
    pthread_attr_t saved, huge;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 62);
    // This default is process-wide and reaches threads created without attributes of their own, so
    // both creation paths below meet it.
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    // An earlier test may have left 17 here; zero makes the last check prove that neither function
    // ran.
    g_set_by_thread.store(0);
    int value = 9;
    VyrResult r = spawn_thread(set_global, &value);
    VyrThread direct = vyr_thread_create(set_global, &value);
    // Restored before the checks, so that a failing one cannot leave later tests unable to start
    // threads.
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    EXPECT_EQ(take_reason(r), "the system could not start a thread");
    EXPECT_EQ(direct, nullptr);
    EXPECT_EQ(g_set_by_thread.load(), 0);
}
#endif

// A future that another thread completes: the loop sees the value written before the state.
struct Completion {
    VyrFuture future;
    int64_t value;
};

uint32_t complete_from_thread(void* arg) {
    auto* c = static_cast<Completion*>(arg);
    vyr_future_complete(c->future, c->value);
    return 0;
}

// Polling never completes the future, so only the other thread can finish it.
void poll_nothing(VyrFuture) {}

TEST(RtEventLoop, SeesAFutureCompletedByAnotherThread) {
    VyrEventLoop* loop = vyr_event_loop_new();
    Completion c{vyr_future_new(poll_nothing, nullptr), 123456789};
    vyr_event_loop_submit(loop, c.future);
    VyrThread t = vyr_thread_create(complete_from_thread, &c);
    vyr_event_loop_run(loop);
    // Checked before the join, so that the loop's own view of the completion is tested and not the
    // ordering a join would add.
    EXPECT_EQ(c.future->value, 123456789);
    // The thread uses c, a local of this test, so it must end before c goes out of scope.
    vyr_thread_join(t);
    vyr_event_loop_free(loop);
}

}  // namespace
