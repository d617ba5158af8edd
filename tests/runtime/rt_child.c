/* Helper child for the runtime tests: each mode exercises one process-level behaviour that
 * can only be seen from outside the process. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_io.h"
#include "rt_process.h"
#include "rt_stdlib.h"

/* Prints buffered output and ends through vyr_exit, which must flush it first. */
static int print_then_exit(void) {
    rt_string_t s = rt_string_from("printed before exit");
    rt_print(s);
    rt_println(s); /* the string stays the caller's: printing it twice is fine */
    rt_string_release(&s);
    printf("%d", 42);
    vyr_exit(7);
}

/* Reads lines with rt_read_stdin and writes "<length>:<text>|" for each to the file out. */
static int echo_lines(const char* out) {
    FILE* f = fopen(out, "wb");
    if (f == NULL) return 2;
    char line[64];
    for (int i = 0; i < 8; i++) {
        int64_t n = rt_read_stdin(line, sizeof line);
        fprintf(f, "%lld:%s|", (long long)n, line);
    }
    fclose(f);
    return 0;
}

/* Writes the argument count and every argument as the runtime reports them. */
static int show_args(void) {
    printf("%d", vyr_get_argc());
    for (int i = -1; i <= vyr_get_argc(); i++) printf("[%s]", vyr_get_argv(i));
    fflush(stdout);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && strcmp(argv[1], "sleep") == 0) {
        rt_sleep(30000);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "exit") == 0) vyr_exit(atoi(argv[2]));
    if (argc >= 2 && strcmp(argv[1], "print-exit") == 0) return print_then_exit();
    if (argc >= 3 && strcmp(argv[1], "echo-lines") == 0) return echo_lines(argv[2]);
    if (argc >= 2 && strcmp(argv[1], "args") == 0) return show_args();
    return 99;
}
