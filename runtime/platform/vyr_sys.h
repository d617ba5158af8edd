/* The runtime's interface to the operating system. Each function is implemented once in
 * posix_*.c and once in win32_*.c; the build picks one side. Nothing outside
 * runtime/platform includes a system header for these services. */
#ifndef VYR_PLATFORM_SYS_H
#define VYR_PLATFORM_SYS_H

#include <stddef.h>
#include <stdint.h>

/* Suspends the calling thread for ms milliseconds (nothing for ms <= 0). */
void vyr_sys_sleep_ms(int ms);

/* Nanoseconds since a fixed, unspecified start (boot, usually); never goes backwards and is
 * not moved by changes of the wall clock. For measuring intervals only. */
int64_t vyr_sys_monotonic_ns(void);

/* Milliseconds since 1970-01-01 00:00 UTC by the wall clock. */
int64_t vyr_sys_epoch_ms(void);

/* Sets the environment variable name (not empty, no '=') to value, or removes it when value is
 * NULL, for this process and the programs it starts; 0 on success, -1 on failure. */
int vyr_sys_set_env(const char* name, const char* value);

/* Lets another ready thread run before the caller goes on. */
void vyr_sys_yield(void);

/* The program's argument count and vector as the C runtime received them (0 and NULL when
 * they could not be captured); the vector stays valid for the life of the process. */
int vyr_sys_argc(void);
char** vyr_sys_argv(void);

/* Starts command through the system shell (/bin/sh -c, cmd /c) sharing the caller's
 * console; stores the child's handle (>0) in *handle and returns 0, or returns -1. */
int vyr_sys_spawn_shell(const char* command, int64_t* handle);

/* Waits for the child started by vyr_sys_spawn_shell, releases its handle and returns its
 * exit code (128 + signal number for a child ended by a signal); -1 when waiting failed. */
int vyr_sys_wait(int64_t handle);

/* Terminates the child (exit code 1 where the system lets the caller choose); the handle
 * stays valid for vyr_sys_wait. 0 on success, -1 on failure. */
int vyr_sys_kill(int64_t handle);

/* Ends the process at once with code; buffered C streams must be flushed by the caller. */
void vyr_sys_exit(int code) __attribute__((noreturn));

/* A heap copy (caller frees) of the clipboard's 8-bit text, or NULL when there is none or it
 * cannot be read. */
char* vyr_sys_clipboard_get(void);

/* Replaces the clipboard's content with a copy of text (not NULL); 0 on success, -1 on
 * failure. */
int vyr_sys_clipboard_set(const char* text);

/* One large page: the unit of vyr_sys_alloc_large. */
#define VYR_SYS_LARGE_BLOCK ((size_t)2 << 20)

/* size bytes (a multiple of VYR_SYS_LARGE_BLOCK) that free() releases. Where the system
 * offers it they are aligned to VYR_SYS_LARGE_BLOCK and marked to be backed by large pages,
 * so that filling them costs one page fault per large page rather than one per ordinary
 * page. NULL when memory is exhausted. */
void* vyr_sys_alloc_large(size_t size);

#endif /* VYR_PLATFORM_SYS_H */
