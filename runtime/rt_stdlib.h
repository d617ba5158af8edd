/* Files, sleeping, digests, the clipboard, notifications, the environment and the
 * language's process module.
 *
 * The file functions live in rt_fs.h, the digests and encodings in rt_encode.h and the
 * assertions in rt_assert.h; this header includes all three.
 */
#ifndef VYR_RT_STDLIB_H
#define VYR_RT_STDLIB_H

#include <stdint.h>

#include "rt_assert.h"
#include "rt_encode.h"
#include "rt_fs.h"
#include "rt_option.h"
#include "rt_string.h"
#include "rt_vec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suspends the calling thread for milliseconds (nothing for a value <= 0). */
void rt_sleep(int milliseconds);

/* Lower-case hex SHA-256 (64 digits) of data's bytes; count 1, caller owns the text. */
rt_string_t sha256_hex(rt_string_t data);

/* Lower-case hex MD5 (32 digits) of data's bytes; count 1, caller owns the text. */
rt_string_t md5_hex(rt_string_t data);

/* A heap copy of the clipboard's 8-bit text, "" when it holds none or cannot be read; never
 * NULL; the caller frees it. */
char* vyr_clipboard_get_text(void);

/* Replaces the clipboard's content with a copy of text; nothing for NULL or when the
 * clipboard cannot be opened. */
void vyr_clipboard_set_text(const char* text);

/* Prints "\n🔔 [SYSTEM NOTIFICATION: title] body\n" to standard output ("Vyr" for a NULL title,
 * "" for a NULL body). */
void vyr_notify_send(const char* title, const char* body);

/* The environment (env.var, env.args and std.env()). */

/* Some with ptr_val -> heap rt_string_t holding the variable's value (caller frees), or None
 * when it is not set or the name is invalid. */
VyrOption rt_env_var(rt_string_t name);

/* A vector of rt_string_t: the program's arguments, program name first; caller owns it.
 * Also the builtin args. */
VyrVec rt_env_args(void);

/* The builtin get_var: the same as rt_env_var. */
VyrOption get_var(rt_string_t name);

/* Sets the variable name to value for this process and the programs it starts. Ok with 0,
 * or Err with a heap rt_string_t reason for a name that is empty or holds '=' or a NUL byte,
 * a value with a NUL byte, or a refusal by the system. On Windows an empty value removes the
 * variable, as the system keeps no empty variables there. */
VyrResult set_var(rt_string_t name, rt_string_t value);

/* Removes the variable name; Ok also when it was not set. Err as for set_var. */
VyrResult unset_var(rt_string_t name);

/* Milliseconds since 1970-01-01 00:00 UTC by the system's clock. */
int64_t epoch_ms(void);

/* The language's process module. */

/* Flushes all output and ends the process with code. */
void rt_process_exit(int64_t code) __attribute__((noreturn));

/* Runs command through the system shell, waits for it and returns its exit code; -1 when it
 * could not be started. */
int64_t rt_process_run(rt_string_t command);

#ifdef __cplusplus
}
#endif

/* The support modules that single sample programs carry (profile counters, the memory-event
 * ring, geodesy) are headers of static functions in the program's own folder. A program built
 * there reaches them through this header, which every generated file includes: the native build
 * searches the current directory first. Elsewhere none of them is found and none is included. */
#if defined(__has_include)
#if __has_include("rt_pgo.h")
#include "rt_pgo.h"
#endif
#if __has_include("rt_profiler.h")
#include "rt_profiler.h"
#endif
#if __has_include("rt_gis.h")
#include "rt_gis.h"
#endif
#endif

#endif /* VYR_RT_STDLIB_H */
