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

/* Runs every assertion with values that hold, prints "held", then the failing one named. */
static int run_assertion(const char* which) {
    rt_string_t abc = rt_string_from("abc"), b = rt_string_from("b"), x = rt_string_from("x");
    VyrOption some = rt_option_some_int(1), none = rt_option_none();
    VyrResult ok = {RESULT_OK, {0}}, err = {RESULT_ERR, {0}};
    assert_eq_int(3, 3);
    assert_eq_float(0.5, 0.5);
    assert_eq_bool(1, 7);
    assert_eq_char('a', 'a');
    assert_eq_string(abc, abc);
    assert_true(1);
    assert_false(0);
    assert_near(1.0, 1.05, 0.1);
    assert_null(NULL);
    assert_some(some);
    assert_ok(ok);
    assert_err(err);
    assert_contains(abc, b);
    assert_len(3, 3);
    printf("held\n");
    if (strcmp(which, "eq_int") == 0) assert_eq_int(1, 2);
    if (strcmp(which, "eq_float") == 0) assert_eq_float(0.1 + 0.2, 0.3);
    if (strcmp(which, "eq_bool") == 0) assert_eq_bool(1, 0);
    if (strcmp(which, "eq_char") == 0) assert_eq_char('a', 'b');
    if (strcmp(which, "eq_string") == 0) assert_eq_string(abc, x);
    if (strcmp(which, "true") == 0) assert_true(0);
    if (strcmp(which, "false") == 0) assert_false(1);
    if (strcmp(which, "near") == 0) assert_near(1.5, 1.6, 0.01);
    if (strcmp(which, "null") == 0) assert_null(&abc);
    if (strcmp(which, "some") == 0) assert_some(none);
    if (strcmp(which, "ok") == 0) assert_ok(err);
    if (strcmp(which, "err") == 0) assert_err(ok);
    if (strcmp(which, "contains") == 0) assert_contains(abc, x);
    if (strcmp(which, "len") == 0) assert_len(3, 2);
    rt_string_release(&abc);
    rt_string_release(&b);
    rt_string_release(&x);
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
    if (argc >= 3 && strcmp(argv[1], "assert") == 0) return run_assertion(argv[2]);
    return 99;
}
