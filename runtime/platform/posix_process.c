/* Child processes on POSIX systems: commands run through /bin/sh. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vyr_sys.h"

/* Starts a shell command without waiting and hands its pid back as the handle; the child stays a
   zombie until a wait reaps it, even after a kill. */
extern char** environ;

int vyr_sys_spawn_shell(const char* command, int64_t* handle) {
    char* argv[] = {"sh", "-c", (char*)command, NULL};
    pid_t pid;
    /* An unknown command still spawns here; the shell's 127 arrives through the wait. */
    if (posix_spawn(&pid, "/bin/sh", NULL, NULL, argv, environ) != 0) return -1;
    *handle = (int64_t)pid;
    return 0;
}

int vyr_sys_wait(int64_t handle) {
    int status;
    pid_t r;
    do {
        r = waitpid((pid_t)handle, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    /* A child ended by SIGKILL (9) gives 137, as shells report it. */
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int vyr_sys_kill(int64_t handle) {
    return kill((pid_t)handle, SIGKILL) == 0 ? 0 : -1;
}

void vyr_sys_exit(int code) {
    /* Skips atexit handlers and leaves stdio buffers unflushed. */
    _exit(code);
}
