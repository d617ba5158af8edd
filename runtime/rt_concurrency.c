/* Channels, mutexes and threads for language programs, over rt_thread. */
#include "rt_concurrency.h"

#include "rt_keep.h"
#include "rt_result.h"
#include "rt_thread.h"

VyrResult channel_new(void) {
    return rt_result_ok_ptr(rt_keep_until_exit(vyr_channel_create(64)));
}

void channel_send(VyrChannel* channel, int64_t value) {
    vyr_channel_send(channel, (void*)(intptr_t)value);
}

VyrOption channel_recv(VyrChannel* channel) {
    void* value = vyr_channel_recv(channel);
    /* A value 0 and the end of a closed channel look alike: both are None. */
    return value != NULL ? rt_option_some_ptr(value) : rt_option_none();
}

VyrResult mutex_new(void) {
    return rt_result_ok_ptr(rt_keep_until_exit(vyr_mutex_create()));
}

void mutex_lock(VyrMutexRecord* mutex) {
    vyr_mutex_lock(mutex);
}

void mutex_unlock(VyrMutexRecord* mutex) {
    vyr_mutex_unlock(mutex);
}

VyrResult spawn_thread(VyrThreadStart start, void* arg) {
    VyrThread thread = vyr_thread_create(start, arg);
    if (thread == NULL) return rt_result_err_text("the system could not start a thread");
    vyr_thread_join(thread);
    return rt_result_ok_ptr(NULL);
}
