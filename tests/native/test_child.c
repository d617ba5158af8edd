/* The child program of the process and native-build tests.
 *   test_child                 acts as a built program: prints STUB_STDOUT and
 *                              STUB_STDERR, ends with STUB_EXIT
 *   test_child args A B ...    prints each argument as [A] on its own line
 *   test_child env NAME        prints NAME's value, or (unset)
 *   test_child stdin           prints the number of bytes on standard input
 *   test_child bytes N         writes N bytes to standard output and N to
 *                              standard error, alternating in small chunks
 *   test_child exit N          ends with exit code N
 *   test_child signal N        raises signal N */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int built_program(void) {
    const char* out = getenv("STUB_STDOUT");
    const char* err = getenv("STUB_STDERR");
    if (out != NULL) fputs(out, stdout);
    if (err != NULL) fputs(err, stderr);
    const char* bytes = getenv("STUB_BYTES");
    if (bytes != NULL) {
        long remaining = atol(bytes);
        char chunk[4096];
        memset(chunk, 'x', sizeof chunk);
        while (remaining > 0) {
            size_t count = remaining < (long)sizeof chunk ? (size_t)remaining : sizeof chunk;
            fwrite(chunk, 1, count, stdout);
            fwrite(chunk, 1, count, stderr);
            remaining -= (long)count;
        }
    }
    return atoi(getenv("STUB_EXIT") != NULL ? getenv("STUB_EXIT") : "0");
}

static void alternate_bytes(long total) {
    char chunk[1000];
    memset(chunk, 'o', sizeof chunk);
    for (long written = 0; written < total; written += (long)sizeof chunk) {
        size_t count =
            total - written < (long)sizeof chunk ? (size_t)(total - written) : sizeof chunk;
        fwrite(chunk, 1, count, stdout);
        fflush(stdout);
        fwrite(chunk, 1, count, stderr);
    }
}

int main(int argc, char** argv) {
    if (argc < 2) return built_program();
    const char* mode = argv[1];
    const char* value = argc > 2 ? argv[2] : "0";
    if (strcmp(mode, "args") == 0) {
        for (int i = 2; i < argc; ++i) printf("[%s]\n", argv[i]);
    } else if (strcmp(mode, "env") == 0) {
        const char* text = getenv(value);
        printf("%s\n", text != NULL ? text : "(unset)");
    } else if (strcmp(mode, "stdin") == 0) {
        long count = 0;
        while (getchar() != EOF) ++count;
        printf("%ld\n", count);
    } else if (strcmp(mode, "bytes") == 0) {
        alternate_bytes(atol(value));
    } else if (strcmp(mode, "exit") == 0) {
        return atoi(value);
    } else if (strcmp(mode, "signal") == 0) {
        fflush(stdout);
        raise(atoi(value));
    }
    return 0;
}
