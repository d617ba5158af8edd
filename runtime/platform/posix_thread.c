/* Threads, mutexes and condition variables on POSIX threads. */
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include "../rt_panic.h"
#include "../rt_thread.h"

struct VyrThreadRecord {
    pthread_t thread;
    VyrThreadStart start;
    void* arg;
};

struct VyrMutexRecord {
    pthread_mutex_t mutex;
};

struct VyrCondRecord {
    pthread_cond_t cond;
};

/* pthreads want a function returning void*; the start function returns a 32-bit number. */
static void* thread_main(void* record) {
    struct VyrThreadRecord* self = record;
    self->start(self->arg);
    return NULL;
}

VyrThread vyr_thread_create(VyrThreadStart start, void* arg) {
    struct VyrThreadRecord* record = rt_xmalloc(sizeof *record);
    record->start = start;
    record->arg = arg;
    if (pthread_create(&record->thread, NULL, thread_main, record) != 0) {
        free(record);
        return NULL;
    }
    return record;
}

void vyr_thread_join(VyrThread thread) {
    pthread_join(thread->thread, NULL);
    free(thread);
}

VyrMutex vyr_mutex_create(void) {
    struct VyrMutexRecord* record = rt_xmalloc(sizeof *record);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    /* Recursive: the owner may enter again, and a recursive mutex knows its owner, so an
     * unlock from another thread is reported instead of corrupting the lock. */
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&record->mutex, &attributes) != 0) rt_panic("cannot create a mutex");
    pthread_mutexattr_destroy(&attributes);
    return record;
}

void vyr_mutex_lock(VyrMutex mutex) {
    int error = pthread_mutex_lock(&mutex->mutex);
    if (error != 0) rt_panic("cannot lock a mutex (error %d)", error);
}

void vyr_mutex_unlock(VyrMutex mutex) {
    if (pthread_mutex_unlock(&mutex->mutex) != 0) {
        rt_panic("mutex unlocked by a thread that does not hold it");
    }
}

void vyr_mutex_destroy(VyrMutex mutex) {
    pthread_mutex_destroy(&mutex->mutex);
    free(mutex);
}

VyrCond vyr_cond_create(void) {
    struct VyrCondRecord* record = rt_xmalloc(sizeof *record);
    if (pthread_cond_init(&record->cond, NULL) != 0) rt_panic("cannot create a condition");
    return record;
}

void vyr_cond_wait(VyrCond cond, VyrMutex mutex) {
    pthread_cond_wait(&cond->cond, &mutex->mutex);
}

void vyr_cond_signal(VyrCond cond) {
    pthread_cond_signal(&cond->cond);
}

void vyr_cond_broadcast(VyrCond cond) {
    pthread_cond_broadcast(&cond->cond);
}

void vyr_cond_destroy(VyrCond cond) {
    pthread_cond_destroy(&cond->cond);
    free(cond);
}
