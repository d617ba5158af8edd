/* The program's own arguments and the child processes it starts.
 *
 * Handles are signed 64-bit numbers, -1 meaning none. Only handles returned by
 * vyr_process_spawn and not yet waited for are accepted by wait and kill.
 */
#ifndef VYR_RT_PROCESS_H
#define VYR_RT_PROCESS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Longest command vyr_process_spawn accepts, in bytes. */
#define VYR_COMMAND_MAX 4088

/* Number of command-line arguments, as the C runtime counted them. */
int vyr_get_argc(void);

/* Argument i as a C text owned by the runtime; "" when i is negative or not below the count. */
const char* vyr_get_argv(int i);

/* Starts command through the system shell (cmd /c on Windows, /bin/sh -c elsewhere), sharing
 * the caller's console. The child's handle, or -1 when it could not start or the command is
 * NULL or longer than VYR_COMMAND_MAX bytes. Pending output is flushed first. */
int64_t vyr_process_spawn(const char* command);

/* Waits for a child started by vyr_process_spawn, releases its handle and returns its exit
 * code (128 + signal for a child ended by a signal); -1 for any other handle. */
int64_t vyr_process_wait(int64_t handle);

/* Terminates a child started by vyr_process_spawn (exit code 1 on Windows); the handle stays
 * valid for vyr_process_wait. 0 on success, -1 on failure or for any other handle. */
int vyr_process_kill(int64_t handle);

/* Flushes all output streams and ends the process at once with code. */
void vyr_exit(int code) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_PROCESS_H */
