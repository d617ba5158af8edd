/* Captures argc/argv on POSIX systems. glibc passes (argc, argv, envp) to functions in
 * .init_array, so the arguments are known before main runs, whatever main does with them. */
#include <stddef.h>

#include "vyr_sys.h"

static int captured_argc;
static char** captured_argv;

static void capture_args(int argc, char** argv, char** envp) {
    (void)envp;
    captured_argc = argc;
    captured_argv = argv;
}

__attribute__((used, section(".init_array"))) static void (*const capture_args_entry)(
    int, char**, char**) = capture_args;

int vyr_sys_argc(void) {
    return captured_argv != NULL ? captured_argc : 0;
}

char** vyr_sys_argv(void) {
    return captured_argv;
}
