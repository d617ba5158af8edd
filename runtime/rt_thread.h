/* Threads, mutexes, condition variables and a bounded blocking channel of untyped pointers.
 *
 * The thread, mutex and condition functions are the runtime's platform interface for
 * threading: runtime/platform/posix_thread.c (pthreads) and win32_thread.c (Windows threads,
 * critical sections, condition variables) implement them. The channel is built on them in
 * rt_thread.c. Every handle is an opaque heap record. */
#ifndef VYR_RT_THREAD_H
#define VYR_RT_THREAD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Start function of a thread: one untyped argument, a 32-bit unsigned result (also declared,
 * identically, in rt_concurrency.h). */
typedef uint32_t (*VyrThreadStart)(void* arg);

typedef struct VyrThreadRecord* VyrThread;
typedef struct VyrMutexRecord* VyrMutex;
typedef struct VyrCondRecord* VyrCond;
typedef struct VyrChannel VyrChannel;

/* Starts start(arg) on a new thread with the default stack size; its handle, or NULL when the
 * system could not create the thread. The only place in the runtime that starts a thread. */
VyrThread vyr_thread_create(VyrThreadStart start, void* arg);

/* Waits without time limit for the thread to end, then releases its handle. */
void vyr_thread_join(VyrThread thread);

/* A new mutex. Its owner may lock it again (each lock needs its unlock); unlocking a mutex the
 * calling thread does not hold ends the process through rt_panic. */
VyrMutex vyr_mutex_create(void);
void vyr_mutex_lock(VyrMutex mutex);
void vyr_mutex_unlock(VyrMutex mutex);

/* Frees a mutex that no thread holds or waits for. */
void vyr_mutex_destroy(VyrMutex mutex);

/* A new condition variable. */
VyrCond vyr_cond_create(void);

/* Releases mutex (held once by the caller), waits without time limit for a signal, and holds
 * the mutex again on return. Like every condition wait it may also return without a signal;
 * callers wait in a loop over their condition. */
void vyr_cond_wait(VyrCond cond, VyrMutex mutex);

/* Wakes one waiter, every waiter. */
void vyr_cond_signal(VyrCond cond);
void vyr_cond_broadcast(VyrCond cond);

/* Frees a condition variable no thread waits on. */
void vyr_cond_destroy(VyrCond cond);

/* A new open, empty channel of capacity slots (0 gives 64). */
VyrChannel* vyr_channel_create(size_t capacity);

/* Puts value in, waiting while the channel is full and open; a value sent into a closed
 * channel is dropped. */
void vyr_channel_send(VyrChannel* channel, void* value);

/* Takes the oldest value out, waiting while the channel is empty and open; NULL once the
 * channel is closed and empty. */
void* vyr_channel_recv(VyrChannel* channel);

/* Closes the channel for good and wakes every waiting sender and receiver. */
void vyr_channel_close(VyrChannel* channel);

/* Closes the channel, waits until the threads that were inside a send, receive or close
 * (woken by the close) have left it, then frees it. A call made after destroy has begun
 * uses freed memory. */
void vyr_channel_destroy(VyrChannel* channel);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_THREAD_H */
