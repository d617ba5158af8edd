/* The vector methods that depend on the element type (sort, contains, to_string, join),
 * the ones that move elements (insert, remove), map and filter with a context, and the
 * conversions between byte vectors and raw bytes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"
#include "rt_string.h"
#include "rt_vec.h"

/* The integer element at p of a vector of 1-, 2-, 4- or 8-byte signed integers (Char, Bool
 * and Int elements). */
static int64_t int_at(const VyrVec* v, const char* p) {
    switch (v->elem_size) {
        case 1:
            return *(const signed char*)p;
        case 2: {
            int16_t x;
            memcpy(&x, p, 2);
            return x;
        }
        case 4: {
            int32_t x;
            memcpy(&x, p, 4);
            return x;
        }
        default: {
            int64_t x;
            memcpy(&x, p, 8);
            return x;
        }
    }
}

/* Aborts unless v's elements have the size its typed method expects. */
static void expect_size(const VyrVec* v, size_t size, const char* method) {
    if (v->elem_size != size && !(v->len == 0 && v->cap == 0)) {
        rt_panic("%s on a vector of %llu-byte elements", method, (unsigned long long)v->elem_size);
    }
}

static void expect_int_size(const VyrVec* v, const char* method) {
    uint64_t s = v->elem_size;
    if (s != 1 && s != 2 && s != 4 && s != 8) expect_size(v, 8, method);
}

static char* elem(const VyrVec* v, uint64_t i) {
    return (char*)v->data + i * v->elem_size;
}

/* ---- sorting: a stable merge sort over a scratch block ---- */

typedef int (*ElemCompare)(const VyrVec* v, const void* a, const void* b);

static int compare_int(const VyrVec* v, const void* a, const void* b) {
    int64_t x = int_at(v, a), y = int_at(v, b);
    return (x > y) - (x < y);
}

/* NaN sorts after every number, so a vector with NaNs still ends up in a total order. */
static int compare_float(const VyrVec* v, const void* a, const void* b) {
    (void)v;
    double x, y;
    memcpy(&x, a, sizeof x);
    memcpy(&y, b, sizeof y);
    if (x != x || y != y) return (x != x) - (y != y);
    return (x > y) - (x < y);
}

static int compare_bytes(rt_string_t a, rt_string_t b) {
    size_t la = a.data != NULL && a.length > 0 ? (size_t)a.length : 0;
    size_t lb = b.data != NULL && b.length > 0 ? (size_t)b.length : 0;
    int c = la > 0 && lb > 0 ? memcmp(a.data, b.data, la < lb ? la : lb) : 0;
    return c != 0 ? c : (la > lb) - (la < lb);
}

static int compare_string(const VyrVec* v, const void* a, const void* b) {
    (void)v;
    rt_string_t x, y;
    memcpy(&x, a, sizeof x);
    memcpy(&y, b, sizeof y);
    return compare_bytes(x, y);
}

/* Merges the sorted runs [lo, mid) and [mid, hi) of v through scratch; on equal elements
 * the left run's goes first, which keeps the sort stable. */
static void merge(VyrVec* v, char* scratch, uint64_t lo, uint64_t mid, uint64_t hi,
                  ElemCompare cmp) {
    size_t size = (size_t)v->elem_size;
    memcpy(scratch, elem(v, lo), (size_t)(mid - lo) * size);
    uint64_t i = 0, n = mid - lo, j = mid, k = lo;
    while (i < n && j < hi) {
        if (cmp(v, elem(v, j), scratch + i * size) < 0) {
            memmove(elem(v, k++), elem(v, j++), size);
        } else {
            memcpy(elem(v, k++), scratch + (i++) * size, size);
        }
    }
    if (i < n) memcpy(elem(v, k), scratch + i * size, (size_t)(n - i) * size);
}

/* Bottom-up: runs of 1, 2, 4 ... are merged pairwise; O(n log n) time. A left run holds up
 * to the largest power of two below n elements, so the scratch block holds n. */
static void stable_sort(VyrVec* v, ElemCompare cmp) {
    if (v->len < 2) return;
    char* scratch = rt_xmalloc((size_t)(v->len * v->elem_size));
    for (uint64_t width = 1; width < v->len; width *= 2) {
        for (uint64_t lo = 0; lo + width < v->len; lo += 2 * width) {
            uint64_t mid = lo + width;
            uint64_t hi = mid + width < v->len ? mid + width : v->len;
            if (cmp(v, elem(v, mid - 1), elem(v, mid)) > 0) merge(v, scratch, lo, mid, hi, cmp);
        }
    }
    free(scratch);
}

void rt_vec_sort_int(VyrVec* v) {
    expect_int_size(v, "sort of integers");
    stable_sort(v, compare_int);
}

void rt_vec_sort_float(VyrVec* v) {
    expect_size(v, sizeof(double), "sort of floats");
    stable_sort(v, compare_float);
}

void rt_vec_sort_string(VyrVec* v) {
    expect_size(v, sizeof(rt_string_t), "sort of strings");
    stable_sort(v, compare_string);
}

/* ---- contains ---- */

int rt_vec_contains_int(VyrVec v, int64_t x) {
    expect_int_size(&v, "contains of an integer");
    for (uint64_t i = 0; i < v.len; i++) {
        if (int_at(&v, elem(&v, i)) == x) return 1;
    }
    return 0;
}

int rt_vec_contains_float(VyrVec v, double x) {
    expect_size(&v, sizeof(double), "contains of a float");
    for (uint64_t i = 0; i < v.len; i++) {
        double y;
        memcpy(&y, elem(&v, i), sizeof y);
        if (y == x) return 1;
    }
    return 0;
}

int rt_vec_contains_string(VyrVec v, rt_string_t x) {
    expect_size(&v, sizeof(rt_string_t), "contains of a string");
    for (uint64_t i = 0; i < v.len; i++) {
        rt_string_t y;
        memcpy(&y, elem(&v, i), sizeof y);
        if (compare_bytes(x, y) == 0) return 1;
    }
    return 0;
}

/* ---- Strings owned by their vector ---- */

void rt_vec_release_strings(VyrVec* v) {
    if (v == NULL) return;
    /* A vector handed over has no block left; one made before its element type was known and
     * never filled holds no String. */
    if (v->data != NULL && v->elem_size == sizeof(rt_string_t)) {
        for (uint64_t i = 0; i < v->len; i++) rt_string_release((rt_string_t*)elem(v, i));
    }
    rt_vec_release(v);
}

VyrVec rt_vec_own_strings(VyrVec v) {
    if (v.data == NULL || v.elem_size != sizeof(rt_string_t)) return v;
    for (uint64_t i = 0; i < v.len; i++) {
        rt_string_t* s = (rt_string_t*)elem(&v, i);
        *s = rt_string_copy(*s);
    }
    return v;
}

/* ---- insert and remove ---- */

void rt_vec_insert(VyrVec* v, int64_t index, const void* value) {
    if (index < 0 || (uint64_t)index > v->len) rt_vec_index_fail(index, v->len);
    if (v->len >= v->cap) rt_vec_grow(v);
    size_t size = (size_t)v->elem_size;
    memmove(elem(v, (uint64_t)index + 1), elem(v, (uint64_t)index),
            (size_t)(v->len - (uint64_t)index) * size);
    memcpy(elem(v, (uint64_t)index), value, size);
    v->len++;
}

void rt_vec_remove(VyrVec* v, int64_t index, void* out) {
    if (index < 0 || (uint64_t)index >= v->len) rt_vec_index_fail(index, v->len);
    size_t size = (size_t)v->elem_size;
    if (out != NULL) memcpy(out, elem(v, (uint64_t)index), size);
    memmove(elem(v, (uint64_t)index), elem(v, (uint64_t)index + 1),
            (size_t)(v->len - (uint64_t)index - 1) * size);
    v->len--;
}

/* ---- text forms ---- */

/* A growing text for building results. */
typedef struct {
    char* data;
    size_t len, cap;
} Text;

static void text_add(Text* t, const char* p, size_t n) {
    if (t->cap - t->len < n + 1) {
        size_t cap = t->cap == 0 ? 64 : t->cap;
        while (cap - t->len < n + 1) cap *= 2;
        t->data = rt_xrealloc(t->data, cap);
        t->cap = cap;
    }
    if (n > 0) memcpy(t->data + t->len, p, n);
    t->len += n;
    t->data[t->len] = '\0';
}

static void text_add_string(Text* t, rt_string_t s) {
    text_add(t, s.data, s.data != NULL && s.length > 0 ? (size_t)s.length : 0);
}

static rt_string_t text_done(Text* t) {
    if (t->data == NULL) text_add(t, "", 0);
    rt_string_t s = {t->data, (int64_t)t->len, 1};
    return s;
}

rt_string_t rt_vec_join(VyrVec v, rt_string_t separator) {
    expect_size(&v, sizeof(rt_string_t), "join");
    Text t = {NULL, 0, 0};
    for (uint64_t i = 0; i < v.len; i++) {
        if (i > 0) text_add_string(&t, separator);
        rt_string_t s;
        memcpy(&s, elem(&v, i), sizeof s);
        text_add_string(&t, s);
    }
    return text_done(&t);
}

/* Writes the text of the element at p into t. */
typedef void (*ElemText)(const VyrVec* v, const char* p, Text* t);

static void int_text(const VyrVec* v, const char* p, Text* t) {
    char buf[32];
    int n = snprintf(buf, sizeof buf, "%lld", (long long)int_at(v, p));
    text_add(t, buf, (size_t)n);
}

/* Floats as the language prints them: six decimals. */
static void float_text(const VyrVec* v, const char* p, Text* t) {
    (void)v;
    double x;
    memcpy(&x, p, sizeof x);
    char buf[512];
    int n = snprintf(buf, sizeof buf, "%f", x);
    text_add(t, buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

static void bool_text(const VyrVec* v, const char* p, Text* t) {
    const char* word = int_at(v, p) != 0 ? "true" : "false";
    text_add(t, word, strlen(word));
}

static void char_text(const VyrVec* v, const char* p, Text* t) {
    (void)v;
    text_add(t, "'", 1);
    text_add(t, p, 1);
    text_add(t, "'", 1);
}

static void string_text(const VyrVec* v, const char* p, Text* t) {
    (void)v;
    rt_string_t s;
    memcpy(&s, p, sizeof s);
    text_add(t, "\"", 1);
    text_add_string(t, s);
    text_add(t, "\"", 1);
}

/* "[a, b, c]" with each element written by each. */
static rt_string_t list_text(const VyrVec* v, ElemText each) {
    Text t = {NULL, 0, 0};
    text_add(&t, "[", 1);
    for (uint64_t i = 0; i < v->len; i++) {
        if (i > 0) text_add(&t, ", ", 2);
        each(v, elem(v, i), &t);
    }
    text_add(&t, "]", 1);
    return text_done(&t);
}

rt_string_t rt_vec_to_string_int(VyrVec v) {
    expect_int_size(&v, "to_string of integers");
    return list_text(&v, int_text);
}

rt_string_t rt_vec_to_string_float(VyrVec v) {
    expect_size(&v, sizeof(double), "to_string of floats");
    return list_text(&v, float_text);
}

rt_string_t rt_vec_to_string_bool(VyrVec v) {
    expect_int_size(&v, "to_string of booleans");
    return list_text(&v, bool_text);
}

rt_string_t rt_vec_to_string_char(VyrVec v) {
    expect_size(&v, 1, "to_string of characters");
    return list_text(&v, char_text);
}

rt_string_t rt_vec_to_string_string(VyrVec v) {
    expect_size(&v, sizeof(rt_string_t), "to_string of strings");
    return list_text(&v, string_text);
}

/* ---- map and filter with a context ---- */

VyrVec rt_vec_map_with(VyrVec v, size_t out_size, VyrVecMapFn fn, void* ctx) {
    VyrVec out = rt_vec_new(out_size);
    if (v.len == 0) return out;
    char* slot = rt_xmalloc(out_size);
    for (uint64_t i = 0; i < v.len; i++) {
        fn(ctx, elem(&v, i), slot);
        rt_vec_push(&out, slot);
    }
    free(slot);
    return out;
}

VyrVec rt_vec_filter_ctx(VyrVec v, VyrVecKeepFn keep, void* ctx) {
    VyrVec out = rt_vec_new((size_t)v.elem_size);
    for (uint64_t i = 0; i < v.len; i++) {
        if (keep(ctx, elem(&v, i))) rt_vec_push(&out, elem(&v, i));
    }
    return out;
}

/* ---- byte vectors ---- */

VyrVec rt_vec_from_bytes(const void* bytes, size_t n) {
    VyrVec v = rt_vec_new(sizeof(int64_t));
    if (n == 0) return v;
    int64_t* data = rt_xmalloc(n * sizeof(int64_t));
    for (size_t i = 0; i < n; i++) data[i] = ((const unsigned char*)bytes)[i];
    v.data = data;
    v.len = v.cap = n;
    return v;
}

unsigned char* rt_vec_bytes(VyrVec v, char* why) {
    if (v.elem_size != 1 && v.elem_size != sizeof(int64_t) && v.len > 0) {
        snprintf(why, RT_VEC_WHY, "elements of %llu bytes are no bytes",
                 (unsigned long long)v.elem_size);
        return NULL;
    }
    unsigned char* out = rt_xmalloc((size_t)v.len);
    for (uint64_t i = 0; i < v.len; i++) {
        int64_t b = v.elem_size == 1 ? *(const unsigned char*)elem(&v, i) : int_at(&v, elem(&v, i));
        if (b < 0 || b > 255) {
            snprintf(why, RT_VEC_WHY, "value %lld at index %llu is not a byte (0 to 255)",
                     (long long)b, (unsigned long long)i);
            free(out);
            return NULL;
        }
        out[i] = (unsigned char)b;
    }
    return out;
}
