/* A stand-in for GCC in the native build's tests. It records its arguments
 * and its PATH, one per line, in the file named by FAKE_GCC_LOG, then either
 * fails as FAKE_GCC_EXIT and FAKE_GCC_STDERR say, or "links" the program by
 * copying FAKE_GCC_STUB to the path after -o followed by FAKE_GCC_SUFFIX. It
 * always writes to standard output, which the toolchain must never show. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static const char* env_or(const char* name, const char* fallback) {
    const char* value = getenv(name);
    return value != NULL ? value : fallback;
}

static void record(int argc, char** argv) {
    const char* log_path = getenv("FAKE_GCC_LOG");
    if (log_path == NULL) return;
    FILE* log = fopen(log_path, "wb");
    if (log == NULL) return;
    for (int i = 1; i < argc; ++i) fprintf(log, "%s\n", argv[i]);
    fprintf(log, "PATH=%s\n", env_or("PATH", "(unset)"));
    fclose(log);
}

static int copy_file(const char* from, const char* to) {
    FILE* in = fopen(from, "rb");
    FILE* out = in != NULL ? fopen(to, "wb") : NULL;
    if (out == NULL) {
        if (in != NULL) fclose(in);
        return 0;
    }
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, count, out);
    fclose(in);
    fclose(out);
    chmod(to, 0755);
    return 1;
}

int main(int argc, char** argv) {
    record(argc, argv);
    fputs("fake gcc standard output\n", stdout);
    int code = atoi(env_or("FAKE_GCC_EXIT", "0"));
    if (code != 0) {
        fputs(env_or("FAKE_GCC_STDERR", ""), stderr);
        return code;
    }
    const char* output = NULL;
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0) output = argv[i + 1];
    }
    const char* stub = getenv("FAKE_GCC_STUB");
    if (output == NULL || stub == NULL) return 0;
    char target[4096];
    snprintf(target, sizeof target, "%s%s", output, env_or("FAKE_GCC_SUFFIX", ""));
    if (!copy_file(stub, target)) {
        fprintf(stderr, "fake gcc: cannot write %s\n", target);
        return 1;
    }
    return 0;
}
