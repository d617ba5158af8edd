/* Throughput of the runtime's JSON parser and printer beside cJSON, and of its
 * SHA-256 beside OpenSSL, on one generated document of about 10 MB and a
 * 64 MiB buffer. Prints MB/s and the runtime's speed as a ratio of the other's.
 * Times are CPU time of the process (best of three), so other work on a busy
 * machine disturbs them less than it would wall-clock time.
 * Usage: json_sha_bench json | sha | sha-portable. "sha-portable" times the
 * compression a CPU without SHA instructions gets; run it with OPENSSL_ia32cap set so that OpenSSL
 * leaves its SHA instructions alone too. Built and run by bench/run.sh; not
 * part of the build or the tests. */
#include <cjson/cJSON.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "rt_crypto.h"
#include "rt_json.h"

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

typedef struct {
    char* data;
    size_t len, cap;
} Text;

static void add(Text* t, const char* s) {
    size_t n = strlen(s);
    if (t->len + n + 1 > t->cap) {
        t->cap = (t->len + n + 1) * 2;
        t->data = realloc(t->data, t->cap);
    }
    memcpy(t->data + t->len, s, n + 1);
    t->len += n;
}

/* An array of records mixing integers, fractions, escaped and UTF-8 strings,
 * booleans, nulls and nested arrays, until the text reaches target bytes. */
static Text make_document(size_t target) {
    Text t = {0};
    char item[512];
    unsigned x = 12345;
    add(&t, "[");
    for (int i = 0; t.len < target; i++) {
        x = x * 1103515245u + 12345u;
        snprintf(item, sizeof item,
                 "%s{\"id\":%d,\"name\":\"node-%u \\\"quoted\\\" caf\xC3\xA9\",\"load\":%.6f,"
                 "\"ok\":%s,\"parent\":null,\"tags\":[\"a\",\"bc\",\"\\u00e9t\\u00e9\"],"
                 "\"samples\":[%u,%u,%.3f,-%u]}",
                 i > 0 ? "," : "", i, x % 100000, (x % 1000000) / 7.0, (x & 1) ? "true" : "false",
                 x % 97, x % 1013, (x % 5000) / 3.0, x % 31);
        add(&t, item);
    }
    add(&t, "]");
    return t;
}

/* Best time of a few runs of fn. */
#define BEST_OF(runs, best, body)             \
    do {                                      \
        best = 1e30;                          \
        for (int r_ = 0; r_ < (runs); r_++) { \
            double t0_ = now();               \
            body;                             \
            double dt_ = now() - t0_;         \
            if (dt_ < best) best = dt_;       \
        }                                     \
    } while (0)

static void report(const char* what, double bytes, double ours, double theirs, const char* other) {
    double mine = bytes / ours / 1e6, base = bytes / theirs / 1e6;
    printf("%-28s vyr %8.1f MB/s   %-8s %8.1f MB/s   ratio %5.2f\n", what, mine, other, base,
           mine / base);
}

static void bench_json(void) {
    Text doc = make_document(10u * 1000 * 1000);
    rt_string_t text = {doc.data, (int64_t)doc.len, 1};
    double ours, theirs;

    VyrJsonValue* root = NULL;
    BEST_OF(3, ours, {
        json_free(root);
        VyrResult r = parse(text);
        if (r.tag != RESULT_OK) {
            fprintf(stderr, "parse failed: %s\n", (char*)r.data.ptr_val);
            exit(1);
        }
        root = r.data.ptr_val;
    });
    cJSON* croot = NULL;
    BEST_OF(3, theirs, {
        cJSON_Delete(croot);
        croot = cJSON_ParseWithLength(doc.data, doc.len);
    });
    if (croot == NULL) exit(1);
    report("JSON parse", (double)doc.len, ours, theirs, "cJSON");

    rt_string_t out = {0};
    BEST_OF(3, ours, {
        rt_string_release(&out);
        out = stringify((VyrJsonDoc){root});
    });
    char* cout = NULL;
    BEST_OF(3, theirs, {
        free(cout);
        cout = cJSON_PrintUnformatted(croot);
    });
    report("JSON stringify", (double)out.length, ours, theirs, "cJSON");

    rt_string_release(&out);
    free(cout);
    json_free(root);
    cJSON_Delete(croot);
    free(doc.data);
}

static unsigned char* sha_buffer(size_t n) {
    unsigned char* buf = malloc(n);
    for (size_t i = 0; i < n; i++) buf[i] = (unsigned char)(i * 131 + 7);
    return buf;
}

static void bench_sha256(void) {
    size_t n = 64u << 20;
    unsigned char* buf = sha_buffer(n);
    unsigned char a[32], b[EVP_MAX_MD_SIZE];
    unsigned int blen = 0;
    double ours, theirs;
    BEST_OF(3, ours, vyr_sha256(buf, n, a));
    BEST_OF(3, theirs, EVP_Digest(buf, n, b, &blen, EVP_sha256(), NULL));
    if (memcmp(a, b, 32) != 0) {
        fprintf(stderr, "SHA-256 digests differ\n");
        exit(1);
    }
    report("SHA-256", (double)n, ours, theirs, "OpenSSL");
    free(buf);
}

/* The compression the runtime runs on a CPU without SHA instructions (AVX2
 * and BMI2 where the CPU has them, else the portable code) over the same
 * whole blocks. */
static void sha256_without_sha_instructions(uint32_t state[8], const unsigned char* p,
                                            size_t count) {
    if (!vyr_sha256_compress_avx2(state, p, count)) vyr_sha256_compress_portable(state, p, count);
}

static void bench_sha256_portable(void) {
    size_t n = 64u << 20;
    unsigned char* buf = sha_buffer(n);
    unsigned char b[EVP_MAX_MD_SIZE];
    unsigned int blen = 0;
    uint32_t state[8] = {0};
    double ours, theirs;
    BEST_OF(3, ours, sha256_without_sha_instructions(state, buf, n / 64));
    BEST_OF(3, theirs, EVP_Digest(buf, n, b, &blen, EVP_sha256(), NULL));
    report("SHA-256 without SHA instr.", (double)n, ours, theirs, "OpenSSL");
    free(buf);
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "json") == 0) {
        bench_json();
    } else if (strcmp(mode, "sha") == 0) {
        bench_sha256();
    } else if (strcmp(mode, "sha-portable") == 0) {
        bench_sha256_portable();
    } else {
        fprintf(stderr, "usage: json_sha_bench json | sha | sha-portable\n");
        return 2;
    }
    return 0;
}
