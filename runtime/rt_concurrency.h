/* Channels, mutexes and threads at the language level. Channels and mutexes come back inside
 * results, received values inside options. Handles are opaque records (the language's Channel
 * and Mutex types); an Err carries its reason as a heap rt_string_t in ptr_val. */
#ifndef VYR_RT_CONCURRENCY_H
#define VYR_RT_CONCURRENCY_H

#include <stdint.h>

#include "rt_option.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Start function of a thread: one untyped argument, a 32-bit unsigned result (also declared,
 * identically, in rt_thread.h, which generated files do not include). */
typedef uint32_t (*VyrThreadStart)(void* arg);

/* The records behind the handles (declared, identically, in rt_thread.h). */
typedef struct VyrChannel VyrChannel;
typedef struct VyrMutexRecord VyrMutexRecord;

/* Ok with ptr_val pointing to a new open channel of 64 slots. */
VyrResult channel_new(void);

/* Sends value, waiting while the channel is full; dropped when the channel is closed. */
void channel_send(VyrChannel* channel, int64_t value);

/* Receives the next value, waiting while the channel is empty and open: Some with the value
 * in ptr_val, or None for a value 0 or a closed, empty channel. */
VyrOption channel_recv(VyrChannel* channel);

/* Ok with ptr_val = a new mutex handle. */
VyrResult mutex_new(void);

/* Enters, leaves the mutex; recursive entry by its owner succeeds. */
void mutex_lock(VyrMutexRecord* mutex);
void mutex_unlock(VyrMutexRecord* mutex);

/* Runs start(arg) on a new thread and waits for it to end; Ok with payload 0, or Err with
 * the reason when the system could not start the thread. */
VyrResult spawn_thread(VyrThreadStart start, void* arg);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_CONCURRENCY_H */
