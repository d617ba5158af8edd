/* The bounded blocking channel: a ring of untyped pointers under one mutex, with one condition
 * for "a value came in" and one for "a slot came free". */
#include "rt_thread.h"

#include <stdlib.h>

#include "rt_panic.h"

struct VyrChannel {
    void** ring;
    uint64_t capacity;
    uint64_t received; /* values taken out so far */
    uint64_t sent;     /* values put in so far; sent - received are held */
    int32_t closed;
    VyrMutex lock; /* guards every field */
    VyrCond not_empty;
    VyrCond not_full;
    /* Threads inside send, receive or close, from before they wait for the lock until they
     * leave it. Raised outside the lock (a thread queued on the lock counts), lowered under
     * it, so destroy can wait until no thread still uses the record. */
    uint32_t users;
};

enum { DEFAULT_CAPACITY = 64 };

VyrChannel* vyr_channel_create(size_t capacity) {
    VyrChannel* channel = rt_xcalloc(1, sizeof *channel);
    channel->capacity = capacity == 0 ? DEFAULT_CAPACITY : capacity;
    if (channel->capacity > SIZE_MAX / sizeof(void*)) {
        rt_panic("channel capacity %zu is too large", capacity);
    }
    channel->ring = rt_xmalloc((size_t)channel->capacity * sizeof(void*));
    channel->lock = vyr_mutex_create();
    channel->not_empty = vyr_cond_create();
    channel->not_full = vyr_cond_create();
    return channel;
}

static void enter(VyrChannel* channel) {
    __atomic_add_fetch(&channel->users, 1, __ATOMIC_ACQ_REL);
    vyr_mutex_lock(channel->lock);
}

static void leave(VyrChannel* channel) {
    uint32_t users = __atomic_sub_fetch(&channel->users, 1, __ATOMIC_ACQ_REL);
    /* A destroy waiting for the last user waits on not_full. */
    if (users == 0 && channel->closed) vyr_cond_broadcast(channel->not_full);
    vyr_mutex_unlock(channel->lock);
}

void vyr_channel_send(VyrChannel* channel, void* value) {
    enter(channel);
    while (channel->sent - channel->received >= channel->capacity && !channel->closed) {
        vyr_cond_wait(channel->not_full, channel->lock);
    }
    if (!channel->closed) {
        channel->ring[channel->sent % channel->capacity] = value;
        channel->sent++;
        vyr_cond_signal(channel->not_empty);
    }
    leave(channel);
}

void* vyr_channel_recv(VyrChannel* channel) {
    void* value = NULL;
    enter(channel);
    while (channel->sent == channel->received && !channel->closed) {
        vyr_cond_wait(channel->not_empty, channel->lock);
    }
    if (channel->sent != channel->received) {
        value = channel->ring[channel->received % channel->capacity];
        channel->received++;
        vyr_cond_signal(channel->not_full);
    }
    leave(channel);
    return value;
}

static void close_locked(VyrChannel* channel) {
    channel->closed = 1;
    vyr_cond_broadcast(channel->not_empty);
    vyr_cond_broadcast(channel->not_full);
}

void vyr_channel_close(VyrChannel* channel) {
    enter(channel);
    close_locked(channel);
    leave(channel);
}

void vyr_channel_destroy(VyrChannel* channel) {
    vyr_mutex_lock(channel->lock);
    close_locked(channel);
    /* The close woke every waiter, but they still have to take the lock and leave; freeing
     * now would pull the record from under them. They leave at once on a closed channel. */
    while (__atomic_load_n(&channel->users, __ATOMIC_ACQUIRE) != 0) {
        vyr_cond_wait(channel->not_full, channel->lock);
    }
    vyr_mutex_unlock(channel->lock);
    vyr_cond_destroy(channel->not_full);
    vyr_cond_destroy(channel->not_empty);
    vyr_mutex_destroy(channel->lock);
    free(channel->ring);
    free(channel);
}
