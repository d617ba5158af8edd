/* Vector operations that live in the library: growth, bounds failures and the methods the
 * generator calls by name (get, pop, clone, clear, filter). */
#include "rt_vec.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"

void rt_vec_index_fail(int64_t index, uint64_t len) {
    rt_panic("vector index %lld out of range for length %llu", (long long)index,
             (unsigned long long)len);
}

void rt_vec_size_fail(uint64_t elem_size, uint64_t pushed) {
    rt_panic("element of %llu bytes pushed onto a vector of %llu-byte elements",
             (unsigned long long)pushed, (unsigned long long)elem_size);
}

void rt_vec_grow(VyrVec* v) {
    /* An empty vector jumps straight to 8 slots. Doubling a capacity of 2^63 or more wraps to a
       smaller number, which the next test catches. */
    uint64_t cap = v->cap == 0 ? 8 : v->cap * 2;
    if (cap < v->cap)
        rt_panic("vector capacity overflow at %llu elements", (unsigned long long)v->cap);
    /* Dividing instead of multiplying keeps the test itself from overflowing; the zero check
       avoids a division by zero. */
    if (v->elem_size != 0 && cap > SIZE_MAX / v->elem_size) {
        rt_panic("vector of %llu elements of %llu bytes is too large", (unsigned long long)cap,
                 (unsigned long long)v->elem_size);
    }
    v->data = rt_xrealloc(v->data, (size_t)(cap * v->elem_size));
    v->cap = cap;
}

/* The element at p as a 64-bit payload: up to 8 bytes are copied, larger gives the address. */
static int64_t element_bits(const VyrVec* v, const char* p) {
    /* This address points into the vector's block, so it goes stale once the block is reallocated
       or freed. */
    if (v->elem_size > sizeof(int64_t)) return (int64_t)(intptr_t)p;
    /* Bytes beyond elem_size stay zero, so narrow elements are not sign-extended: a one-byte -1
       reads as 255 on a little-endian machine. */
    int64_t bits = 0;
    memcpy(&bits, p, (size_t)v->elem_size);
    return bits;
}

int64_t rt_vec_get_at(VyrVec v, size_t index) {
    if (index >= v.len) rt_vec_index_fail((int64_t)index, v.len);
    return element_bits(&v, (const char*)v.data + index * v.elem_size);
}

VyrOption rt_vec_pop(VyrVec* v) {
    if (v == NULL || v->len == 0) return rt_option_none();
    /* Lowering len first makes it the index of the removed element: with 3 elements, len becomes 2
       and p points at element 2. */
    v->len--;
    const char* p = (const char*)v->data + v->len * v->elem_size;
    if (v->elem_size <= sizeof(int64_t)) return rt_option_some_int(element_bits(v, p));
    /* A large element needs its own copy because the next push overwrites its slot. */
    void* copy = rt_xmalloc((size_t)v->elem_size);
    memcpy(copy, p, (size_t)v->elem_size);
    return rt_option_some_ptr(copy);
}

VyrVec rt_vec_clone(VyrVec v) {
    VyrVec copy = rt_vec_new((size_t)v.elem_size);
    if (v.len == 0) return copy;
    copy.data = rt_xmalloc((size_t)(v.len * v.elem_size));
    memcpy(copy.data, v.data, (size_t)(v.len * v.elem_size));
    /* No spare slots are kept, so the first push onto the clone grows it. Pointers inside elements
       are copied as they are and stay shared. */
    copy.len = copy.cap = v.len;
    return copy;
}

VyrVec rt_vec_reverse(VyrVec v) {
    if (v.len < 2) return v;
    char* lo = (char*)v.data;
    char* hi = lo + (v.len - 1) * v.elem_size;
    /* The ends move inward until they meet: of 5 elements, 0 and 4 swap, then 1 and 3, and the
       middle one stays. */
    for (; lo < hi; lo += v.elem_size, hi -= v.elem_size) {
        /* Swap through a small buffer, a piece at a time, so any element size works. */
        for (uint64_t done = 0; done < v.elem_size;) {
            char tmp[64];
            /* A 150-byte element moves in pieces of 64, 64 and 22 bytes. */
            size_t n = v.elem_size - done < sizeof tmp ? (size_t)(v.elem_size - done) : sizeof tmp;
            memcpy(tmp, lo + done, n);
            memcpy(lo + done, hi + done, n);
            memcpy(hi + done, tmp, n);
            done += n;
        }
    }
    return v;
}

void rt_vec_clear(VyrVec* v) {
    /* Since cap stays nonzero after use, rt_vec_sized still insists on the old element size. */
    if (v != NULL) v->len = 0;
}

void rt_vec_release(VyrVec* v) {
    if (v == NULL) return;
    free(v->data);
    v->data = NULL;
    v->len = 0;
    v->cap = 0;
}

void rt_vec_release_vectors(VyrVec* v) {
    if (v == NULL) return;
    if (v->data != NULL && v->elem_size == sizeof(VyrVec)) {
        /* Inner blocks go first, because the structs that point to them lie in v's own block. */
        for (uint64_t i = 0; i < v->len; i++) rt_vec_release((VyrVec*)v->data + i);
    }
    rt_vec_release(v);
}

VyrVec rt_vec_filter_with(VyrVec v, VyrVecPredicate pred) {
    if (pred == NULL) return rt_vec_clone(v);
    VyrVec kept = rt_vec_new((size_t)v.elem_size);
    for (uint64_t i = 0; i < v.len; i++) {
        const char* p = (const char*)v.data + i * v.elem_size;
        /* The push copies from v's block into a separate one, so growing kept never moves p. */
        if (pred(element_bits(&v, p))) rt_vec_push(&kept, p);
    }
    return kept;
}

VyrVec rt_vec_filter_args(VyrVec v, int count, ...) {
    VyrVecPredicate pred = NULL;
    /* Reading an argument that was not passed is undefined, so the list is touched only when count
       announces one. */
    if (count > 0) {
        va_list args;
        va_start(args, count);
        pred = va_arg(args, VyrVecPredicate);
        va_end(args);
    }
    return rt_vec_filter_with(v, pred);
}
