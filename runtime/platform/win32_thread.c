/* Threads, critical sections and condition variables on Windows. */
#include <process.h>
#include <stdlib.h>
#include <windows.h>

#include "../rt_panic.h"
#include "../rt_thread.h"

struct VyrThreadRecord {
    HANDLE handle;
    VyrThreadStart start;
    void* arg;
};

/* A critical section knows its owner only inside the system; the owner and depth are kept
 * here so an unlock from another thread is reported instead of corrupting the section. The
 * owner is written only by the thread that holds the section, and read by others only to see
 * that it is not themselves. */
struct VyrMutexRecord {
    CRITICAL_SECTION section;
    DWORD owner;
    unsigned depth;
};

struct VyrCondRecord {
    CONDITION_VARIABLE cond;
};

static unsigned __stdcall thread_main(void* record) {
    struct VyrThreadRecord* self = record;
    return self->start(self->arg);
}

VyrThread vyr_thread_create(VyrThreadStart start, void* arg) {
    struct VyrThreadRecord* record = rt_xmalloc(sizeof *record);
    record->start = start;
    record->arg = arg;
    /* _beginthreadex rather than CreateThread so the C runtime's per-thread state is set up. */
    uintptr_t handle = _beginthreadex(NULL, 0, thread_main, record, 0, NULL);
    if (handle == 0) {
        free(record);
        return NULL;
    }
    record->handle = (HANDLE)handle;
    return record;
}

void vyr_thread_join(VyrThread thread) {
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    free(thread);
}

VyrMutex vyr_mutex_create(void) {
    struct VyrMutexRecord* record = rt_xcalloc(1, sizeof *record);
    InitializeCriticalSection(&record->section);
    return record;
}

void vyr_mutex_lock(VyrMutex mutex) {
    EnterCriticalSection(&mutex->section);
    __atomic_store_n(&mutex->owner, GetCurrentThreadId(), __ATOMIC_RELAXED);
    mutex->depth++;
}

void vyr_mutex_unlock(VyrMutex mutex) {
    if (__atomic_load_n(&mutex->owner, __ATOMIC_RELAXED) != GetCurrentThreadId() ||
        mutex->depth == 0) {
        rt_panic("mutex unlocked by a thread that does not hold it");
    }
    if (--mutex->depth == 0) __atomic_store_n(&mutex->owner, 0, __ATOMIC_RELAXED);
    LeaveCriticalSection(&mutex->section);
}

void vyr_mutex_destroy(VyrMutex mutex) {
    DeleteCriticalSection(&mutex->section);
    free(mutex);
}

VyrCond vyr_cond_create(void) {
    struct VyrCondRecord* record = rt_xmalloc(sizeof *record);
    InitializeConditionVariable(&record->cond);
    return record;
}

void vyr_cond_wait(VyrCond cond, VyrMutex mutex) {
    /* The section is left while waiting: hand the ownership record over with it. */
    unsigned depth = mutex->depth;
    mutex->depth = 0;
    __atomic_store_n(&mutex->owner, 0, __ATOMIC_RELAXED);
    SleepConditionVariableCS(&cond->cond, &mutex->section, INFINITE);
    __atomic_store_n(&mutex->owner, GetCurrentThreadId(), __ATOMIC_RELAXED);
    mutex->depth = depth;
}

void vyr_cond_signal(VyrCond cond) {
    WakeConditionVariable(&cond->cond);
}

void vyr_cond_broadcast(VyrCond cond) {
    WakeAllConditionVariable(&cond->cond);
}

void vyr_cond_destroy(VyrCond cond) {
    /* A Windows condition variable holds no system resources. */
    free(cond);
}
