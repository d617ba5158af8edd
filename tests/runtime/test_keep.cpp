// Records a program cannot close (channels, mutexes, routers) are held by the
// runtime until exit, so a leak checker finds them reachable; a NULL record
// is not held.
#include <gtest/gtest.h>

#include "rt_concurrency.h"
#include "rt_http.h"
#include "rt_keep.h"

TEST(KeptRecords, EachChannelMutexAndRouterIsHeldOnce) {
    const size_t before = rt_kept_count();
    VyrResult channel = channel_new();
    VyrResult mutex = mutex_new();
    VyrResult router = new_router();
    ASSERT_EQ(channel.tag, RESULT_OK);
    ASSERT_EQ(mutex.tag, RESULT_OK);
    ASSERT_EQ(router.tag, RESULT_OK);
    EXPECT_EQ(rt_kept_count(), before + 3);
    // Still usable after being handed over.
    channel_send(static_cast<VyrChannel*>(channel.data.ptr_val), 42);
    VyrOption got = channel_recv(static_cast<VyrChannel*>(channel.data.ptr_val));
    EXPECT_EQ(got.tag, OPTION_SOME);
    EXPECT_EQ(got.data.int_val, 42);
    EXPECT_EQ(rt_keep_until_exit(nullptr), nullptr);
    EXPECT_EQ(rt_kept_count(), before + 3);
}
