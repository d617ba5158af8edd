// The blocking channel: order, blocking at capacity, closing, destroying, many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "rt_thread.h"

extern "C" {
#include "platform/vyr_sys.h"
}

namespace {

void* as_value(intptr_t n) {
    return reinterpret_cast<void*>(n);
}

intptr_t as_number(void* v) {
    return reinterpret_cast<intptr_t>(v);
}

// Long enough for a thread that should be blocked to have run on if it were not.
constexpr int kSettleMs = 30;

void wait_for(const std::atomic<int>& flag, int value) {
    while (flag.load() < value) vyr_sys_sleep_ms(1);
}

// Sends 1..count into channel, raising progress after each send.
struct Sender {
    VyrChannel* channel;
    int count;
    std::atomic<int> progress{0};
};

uint32_t send_all(void* arg) {
    auto* s = static_cast<Sender*>(arg);
    for (int i = 1; i <= s->count; i++) {
        vyr_channel_send(s->channel, as_value(i));
        s->progress.store(i);
    }
    return 0;
}

TEST(RtChannel, SendBlocksAtCapacityUntilAReceive) {
    // Capacity 2, and 0 meaning the 64-slot default.
    for (size_t asked : {size_t{2}, size_t{0}}) {
        int capacity = asked == 0 ? 64 : static_cast<int>(asked);
        Sender s{vyr_channel_create(asked), capacity + 1};
        VyrThread t = vyr_thread_create(send_all, &s);
        ASSERT_NE(t, nullptr);
        wait_for(s.progress, capacity);
        vyr_sys_sleep_ms(kSettleMs);
        EXPECT_EQ(s.progress.load(), capacity) << "a send past capacity returned";
        EXPECT_EQ(as_number(vyr_channel_recv(s.channel)), 1);
        vyr_thread_join(t);
        EXPECT_EQ(s.progress.load(), capacity + 1);
        for (int i = 2; i <= capacity + 1; i++)
            EXPECT_EQ(as_number(vyr_channel_recv(s.channel)), i);
        vyr_channel_destroy(s.channel);
    }
}

TEST(RtChannel, ValuesSentBeforeCloseAreReceivedThenNull) {
    VyrChannel* c = vyr_channel_create(8);
    for (int i = 1; i <= 3; i++) vyr_channel_send(c, as_value(i));
    vyr_channel_close(c);
    vyr_channel_send(c, as_value(4));  // dropped: the channel is closed
    for (int i = 1; i <= 3; i++) EXPECT_EQ(as_number(vyr_channel_recv(c)), i);
    EXPECT_EQ(vyr_channel_recv(c), nullptr);
    EXPECT_EQ(vyr_channel_recv(c), nullptr);
    vyr_channel_destroy(c);
}

struct Receiver {
    VyrChannel* channel;
    std::atomic<int> started{0};
    void* got = as_value(-1);
};

uint32_t receive_one(void* arg) {
    auto* r = static_cast<Receiver*>(arg);
    r->started.store(1);
    r->got = vyr_channel_recv(r->channel);
    return 0;
}

TEST(RtChannel, CloseWakesAWaitingReceiverWithNull) {
    Receiver r;
    r.channel = vyr_channel_create(4);
    VyrThread t = vyr_thread_create(receive_one, &r);
    wait_for(r.started, 1);
    vyr_sys_sleep_ms(kSettleMs);
    vyr_channel_close(r.channel);
    vyr_thread_join(t);
    EXPECT_EQ(r.got, nullptr);
    vyr_channel_destroy(r.channel);
}

TEST(RtChannel, CloseWakesAWaitingSenderAndDropsItsValue) {
    Sender s{vyr_channel_create(1), 2};
    VyrThread t = vyr_thread_create(send_all, &s);
    wait_for(s.progress, 1);
    vyr_sys_sleep_ms(kSettleMs);
    vyr_channel_close(s.channel);
    vyr_thread_join(t);
    EXPECT_EQ(as_number(vyr_channel_recv(s.channel)), 1);
    EXPECT_EQ(vyr_channel_recv(s.channel), nullptr);
    vyr_channel_destroy(s.channel);
}

TEST(RtChannel, DestroyWaitsForTheWaitersItWakes) {
    // Threads blocked in a receive and in a send when the channel is destroyed: destroy
    // returns only after they have left, so none of them touches freed memory (the
    // sanitizers would report it).
    Receiver receivers[3];
    VyrChannel* empty = vyr_channel_create(2);
    VyrThread threads[3];
    for (int i = 0; i < 3; i++) {
        receivers[i].channel = empty;
        threads[i] = vyr_thread_create(receive_one, &receivers[i]);
    }
    // Its second send blocks; it sends nothing after that.
    Sender s{vyr_channel_create(1), 2};
    VyrThread sender = vyr_thread_create(send_all, &s);
    for (auto& r : receivers) wait_for(r.started, 1);
    wait_for(s.progress, 1);
    vyr_sys_sleep_ms(kSettleMs);
    vyr_channel_destroy(empty);
    vyr_channel_destroy(s.channel);
    for (int i = 0; i < 3; i++) {
        vyr_thread_join(threads[i]);
        EXPECT_EQ(receivers[i].got, nullptr);
    }
    vyr_thread_join(sender);
    EXPECT_EQ(s.progress.load(), 2);
}

// Four producers and four consumers over one channel. Each value carries its producer and
// its sequence number (from 1, so no value is NULL).
constexpr int kProducers = 4, kConsumers = 4, kPerProducer = 100000;

struct Producer {
    VyrChannel* channel;
    int id;
};

uint32_t produce(void* arg) {
    auto* p = static_cast<Producer*>(arg);
    for (intptr_t seq = 1; seq <= kPerProducer; seq++) {
        vyr_channel_send(p->channel, as_value((intptr_t)p->id << 32 | seq));
    }
    return 0;
}

struct Consumer {
    VyrChannel* channel;
    int64_t count = 0;
    int64_t sum[kProducers] = {};
    intptr_t last[kProducers] = {};
    bool in_order = true;
};

uint32_t consume(void* arg) {
    auto* c = static_cast<Consumer*>(arg);
    while (void* v = vyr_channel_recv(c->channel)) {
        intptr_t n = as_number(v);
        int producer = static_cast<int>(n >> 32);
        intptr_t seq = n & 0xffffffff;
        // One channel keeps sending order, so each consumer sees every producer's numbers
        // rising.
        if (seq <= c->last[producer]) c->in_order = false;
        c->last[producer] = seq;
        c->sum[producer] += seq;
        c->count++;
    }
    return 0;
}

TEST(RtChannel, FourProducersFourConsumersLoseNothingAndKeepOrder) {
    VyrChannel* channel = vyr_channel_create(0);
    Producer producers[kProducers];
    Consumer consumers[kConsumers];
    VyrThread threads[kProducers + kConsumers];
    for (int i = 0; i < kConsumers; i++) {
        consumers[i].channel = channel;
        threads[kProducers + i] = vyr_thread_create(consume, &consumers[i]);
    }
    for (int i = 0; i < kProducers; i++) {
        producers[i] = {channel, i};
        threads[i] = vyr_thread_create(produce, &producers[i]);
    }
    for (int i = 0; i < kProducers; i++) vyr_thread_join(threads[i]);
    vyr_channel_close(channel);
    for (int i = 0; i < kConsumers; i++) vyr_thread_join(threads[kProducers + i]);
    vyr_channel_destroy(channel);

    int64_t count = 0;
    const int64_t expected_sum = int64_t{kPerProducer} * (kPerProducer + 1) / 2;
    for (int p = 0; p < kProducers; p++) {
        int64_t sum = 0;
        for (const Consumer& c : consumers) sum += c.sum[p];
        EXPECT_EQ(sum, expected_sum) << "producer " << p;
    }
    for (const Consumer& c : consumers) {
        count += c.count;
        EXPECT_TRUE(c.in_order);
    }
    EXPECT_EQ(count, int64_t{kProducers} * kPerProducer);
}

}  // namespace
