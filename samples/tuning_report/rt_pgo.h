/* Profile counters: a fixed table of counted functions, a summary of the
 * counts, and a text profile file written on request or at process exit.
 *
 * Everything here is static: each C unit that includes this header owns its own
 * table g_vyr_pgo and carries only the functions it calls (they are inline so
 * that a unit calling none of them compiles without warnings). The table is for one
 * thread. The file format, in C string notation:
 *   "# Vyr PGO Profile Data v1\n" "# Functions: <count>\n\n"
 *   then per record "[function]\nname=..\nentry_count=..\nnum_counters=..\n"
 *   "counters=c0,c1,..\n\n"
 */
#ifndef SAMPLE_RT_PGO_H
#define SAMPLE_RT_PGO_H

#ifndef __USE_MINGW_ANSI_STDIO
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf on MinGW: %llu as on Linux */
#endif

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define VYR_PGO_MAX_RECORDS 256
#define VYR_PGO_MAX_COUNTERS 64
#define VYR_PGO_HOT_THRESHOLD 100 /* a counter at or above this is hot */

typedef struct {
    char name[128]; /* NUL-terminated, at most 127 bytes */
    uint64_t counters[VYR_PGO_MAX_COUNTERS];
    uint32_t num_counters; /* counters in use, at most 64 */
    uint64_t entry_count;
} VyrPgoRecord;

typedef struct {
    VyrPgoRecord records[VYR_PGO_MAX_RECORDS]; /* in registration order */
    uint32_t count;
    char path[256]; /* the file the exit hook writes */
    uint8_t initialised;
    uint8_t write_at_exit;
} VyrPgoTable;

typedef struct {
    uint32_t functions;     /* registered records */
    uint64_t total_samples; /* sum of all counters in use */
    uint32_t hot_counters;  /* counters in use that are hot */
    double estimate;        /* hot_counters x 0.15, at most 32.0 */
} VyrPgoSummary;

/* Every field zero except the path. */
__attribute__((unused)) static VyrPgoTable g_vyr_pgo = {
    {{"", {0}, 0, 0}}, 0, "default.profdata", 0, 0};

static inline int rt_pgo_write_profdata(const char* path);

/* Writes the table's file when the exit hook was asked for; failures are not
 * reported, since the process is ending. */
static inline void rt_pgo__atexit(void) {
    if (g_vyr_pgo.write_at_exit && g_vyr_pgo.path[0] != '\0') {
        (void)rt_pgo_write_profdata(g_vyr_pgo.path);
    }
}

/* First call only: stores the exit setting and a non-empty path (cut to 255
 * bytes), and registers the exit hook when write_at_exit is non-zero. Later
 * calls change nothing. */
static inline void rt_pgo_init(const char* path, uint8_t write_at_exit) {
    if (g_vyr_pgo.initialised) return;
    g_vyr_pgo.initialised = 1;
    g_vyr_pgo.write_at_exit = write_at_exit;
    if (path != NULL && path[0] != '\0') {
        size_t n = strnlen(path, sizeof g_vyr_pgo.path - 1);
        memcpy(g_vyr_pgo.path, path, n);
        g_vyr_pgo.path[n] = '\0';
    }
    if (write_at_exit) atexit(rt_pgo__atexit);
}

/* A new record ("unknown" for a NULL name, cut to 127 bytes; at most 64
 * counters, all zero); its index, or -1 when the table is full. */
static inline int32_t rt_pgo_register_function(const char* name, uint32_t num_counters) {
    if (g_vyr_pgo.count >= VYR_PGO_MAX_RECORDS) return -1;
    int32_t index = (int32_t)g_vyr_pgo.count++;
    VyrPgoRecord* r = &g_vyr_pgo.records[index];
    memset(r, 0, sizeof *r);
    if (name == NULL) name = "unknown";
    size_t n = strnlen(name, sizeof r->name - 1);
    memcpy(r->name, name, n); /* the memset above left the terminator */
    r->num_counters = num_counters < VYR_PGO_MAX_COUNTERS ? num_counters : VYR_PGO_MAX_COUNTERS;
    return index;
}

static inline VyrPgoSummary rt_pgo_compute_summary(void) {
    VyrPgoSummary s = {0, 0, 0, 0.0};
    s.functions = g_vyr_pgo.count;
    for (uint32_t i = 0; i < g_vyr_pgo.count; i++) {
        const VyrPgoRecord* r = &g_vyr_pgo.records[i];
        for (uint32_t c = 0; c < r->num_counters; c++) {
            s.total_samples += r->counters[c];
            if (r->counters[c] >= VYR_PGO_HOT_THRESHOLD) s.hot_counters++;
        }
    }
    s.estimate = s.hot_counters * 0.15;
    if (s.estimate > 32.0) s.estimate = 32.0;
    return s;
}

/* Fills the workload record "vyr_benchmark_workload" (registered on first use,
 * retried on later calls while the table is full) from samples, and returns
 * the summary. */
static inline VyrPgoSummary rt_pgo_record_profile(uint32_t samples) {
    static int32_t bench_idx = -1;
    if (bench_idx < 0) bench_idx = rt_pgo_register_function("vyr_benchmark_workload", 8);
    if (bench_idx >= 0 && (uint32_t)bench_idx < g_vyr_pgo.count) {
        VyrPgoRecord* r = &g_vyr_pgo.records[bench_idx];
        double s = samples;
        uint64_t cached = (uint64_t)(s * 0.85);
        r->entry_count = samples;
        r->counters[0] = samples;
        r->counters[1] = (uint64_t)(s * 0.92);
        r->counters[2] = (uint64_t)(s * 0.08);
        r->counters[3] = cached;
        r->counters[4] = (uint64_t)((double)cached * 128.0);
        r->counters[5] = (uint64_t)(s * 0.65);
        r->counters[6] = (uint64_t)(s * 0.2);
        r->counters[7] = samples;
    }
    return rt_pgo_compute_summary();
}

/* Writes the profile file (the table's path for a NULL or empty one) in text
 * mode, replacing any earlier file; 1 on success, 0 when it cannot be opened.
 * Write errors after opening are not detected. */
static inline int rt_pgo_write_profdata(const char* path) {
    if (path == NULL || path[0] == '\0') path = g_vyr_pgo.path;
    FILE* f = fopen(path, "w");
    if (f == NULL) return 0;
    fprintf(f, "# Vyr PGO Profile Data v1\n");
    fprintf(f, "# Functions: %u\n\n", (unsigned)g_vyr_pgo.count);
    for (uint32_t i = 0; i < g_vyr_pgo.count; i++) {
        const VyrPgoRecord* r = &g_vyr_pgo.records[i];
        fprintf(f, "[function]\nname=%s\nentry_count=%llu\nnum_counters=%u\ncounters=", r->name,
                (unsigned long long)r->entry_count, (unsigned)r->num_counters);
        for (uint32_t c = 0; c < r->num_counters; c++) {
            if (c > 0) fputc(',', f);
            fprintf(f, "%llu", (unsigned long long)r->counters[c]);
        }
        fwrite("\n\n", 1, 2, f);
    }
    fclose(f);
    return 1;
}

#endif /* SAMPLE_RT_PGO_H */
