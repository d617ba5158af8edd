/* The program's arguments and child processes. Children are recorded when started so that
 * wait and kill act only on processes this program started and has not yet waited for: a
 * stray number must never reach the system (on POSIX, kill(-1) or kill(0) would signal
 * every process of the user or of the group). */
#include "rt_process.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/vyr_sys.h"
#include "rt_panic.h"

int vyr_get_argc(void) {
    return vyr_sys_argc();
}

const char* vyr_get_argv(int i) {
    char** argv = vyr_sys_argv();
    if (argv == NULL || i < 0 || i >= vyr_sys_argc() || argv[i] == NULL) return "";
    return argv[i];
}

/* Handles of live children; guarded by a spin lock since the table is touched only briefly. */
static atomic_flag children_lock = ATOMIC_FLAG_INIT;
static int64_t* children;
static size_t child_count, child_cap;

static void lock_children(void) {
    while (atomic_flag_test_and_set_explicit(&children_lock, memory_order_acquire)) {
    }
}

static void unlock_children(void) {
    atomic_flag_clear_explicit(&children_lock, memory_order_release);
}

static void remember_child(int64_t handle) {
    lock_children();
    if (child_count == child_cap) {
        child_cap = child_cap == 0 ? 8 : child_cap * 2;
        children = rt_xrealloc(children, child_cap * sizeof(int64_t));
    }
    children[child_count++] = handle;
    unlock_children();
}

/* 1 when handle is a live child; with forget set it is also taken out of the table. */
static int is_child(int64_t handle, int forget) {
    int found = 0;
    lock_children();
    for (size_t i = 0; i < child_count; i++) {
        if (children[i] != handle) continue;
        found = 1;
        if (forget) children[i] = children[--child_count];
        break;
    }
    unlock_children();
    return found;
}

int64_t vyr_process_spawn(const char* command) {
    if (command == NULL || strlen(command) > VYR_COMMAND_MAX) return -1;
    /* Output written before the child starts appears before the child's own. */
    fflush(NULL);
    int64_t handle;
    if (vyr_sys_spawn_shell(command, &handle) != 0 || handle <= 0) return -1;
    remember_child(handle);
    return handle;
}

int64_t vyr_process_wait(int64_t handle) {
    if (handle <= 0 || !is_child(handle, 1)) return -1;
    return vyr_sys_wait(handle);
}

int vyr_process_kill(int64_t handle) {
    if (handle <= 0 || !is_child(handle, 0)) return -1;
    return vyr_sys_kill(handle);
}

void vyr_exit(int code) {
    fflush(NULL);
    vyr_sys_exit(code);
}
