/* Vectors: the one container behind every language vector and array.
 *
 * A VyrVec is passed by value. Copies share the element block: a push through
 * one copy that reallocates leaves the other copies pointing at the freed
 * block, which they must no longer use. Generated code reads only `len`.
 *
 * rt_vec_new, rt_vec_push and rt_vec_get are static inline here, so every unit
 * carries its own copy; the remaining operations live in the library.
 */
#ifndef VYR_RT_VEC_H
#define VYR_RT_VEC_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "rt_option.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    void* data;         /* cap elements, NULL while cap is 0 */
    uint64_t len;       /* elements stored */
    uint64_t cap;       /* element slots allocated */
    uint64_t elem_size; /* bytes per element, fixed at creation */
} VyrVec;

/* Aborts with a message naming index and length; used for every out-of-range access. */
void rt_vec_index_fail(int64_t index, uint64_t len) __attribute__((noreturn));

/* Grows v's block to hold at least one more element (8, then doubling); aborts on size overflow
 * or exhausted memory. */
void rt_vec_grow(VyrVec* v);

/* An empty vector of elements of elem_size bytes; allocates nothing. */
static inline VyrVec rt_vec_new(size_t elem_size) {
    VyrVec v;
    v.data = NULL;
    v.len = 0;
    v.cap = 0;
    v.elem_size = elem_size;
    return v;
}

/* Aborts with a message naming both sizes; used when a value of the wrong size is pushed. */
void rt_vec_size_fail(uint64_t elem_size, uint64_t pushed) __attribute__((noreturn));

/* v itself, after checking that elements of elem_size bytes belong in it. A vector that has
 * never held anything takes elem_size as its element size (a vector made before its element
 * type was known); any other vector must already have it. */
static inline VyrVec* rt_vec_sized(VyrVec* v, size_t elem_size) {
    if (v->len == 0 && v->cap == 0) v->elem_size = elem_size;
    if (v->elem_size != elem_size) rt_vec_size_fail(v->elem_size, elem_size);
    return v;
}

/* Appends a copy of the elem_size bytes at elem, growing the block when it is full. */
static inline void rt_vec_push(VyrVec* v, const void* elem) {
    if (v->len >= v->cap) rt_vec_grow(v);
    memcpy((char*)v->data + v->len * v->elem_size, elem, v->elem_size);
    v->len++;
}

/* Address of element index inside v's block; aborts when index is not below len. */
static inline void* rt_vec_get_val(VyrVec v, int64_t index) {
    if (index < 0 || (uint64_t)index >= v.len) rt_vec_index_fail(index, v.len);
    return (char*)v.data + (uint64_t)index * v.elem_size;
}

/* The same through a pointer to the vector. */
static inline void* rt_vec_get_ref(const VyrVec* v, int64_t index) {
    return rt_vec_get_val(*v, index);
}

/* Element of a vector by index as a 64-bit integer: elements of up to 8 bytes are copied into
 * the integer (an int64, double or pointer element keeps its bits), larger elements give the
 * address of the element. Aborts when index is not below len. */
int64_t rt_vec_get_at(VyrVec v, size_t index);

/* Removes the last element: Some with the element's bits in the payload for elements of up
 * to 8 bytes, or with ptr_val pointing to a heap copy the caller frees for larger ones;
 * None when the vector is empty. */
VyrOption rt_vec_pop(VyrVec* v);

/* A vector with its own block holding copies of v's elements. */
VyrVec rt_vec_clone(VyrVec v);

/* Reverses the elements in place, inside the block v shares with its copies, and returns v. */
VyrVec rt_vec_reverse(VyrVec v);

/* Removes every element; the block is kept for reuse. */
void rt_vec_clear(VyrVec* v);

/* Frees the element block of a vector its holder owns alone and leaves it empty, so a second
 * release does nothing; a NULL pointer is ignored. The elements themselves are not released. */
void rt_vec_release(VyrVec* v);

/* rt_vec_release of the vector *held points to: a cleanup for a pointer to a vector that its
 * holder owns alone. */
static inline void rt_vec_release_held(VyrVec** held) {
    rt_vec_release(*held);
}

/* Frees the element blocks of the vectors v holds, then v's own block, as rt_vec_release does:
 * for a vector of vectors that alone holds its inner vectors. A vector whose elements are not
 * vectors (one made before its element type was known and never filled) frees only its block. */
void rt_vec_release_vectors(VyrVec* v);

/* The heap boxes of a tuple variable that alone holds them: `slots` points at the tuple's
 * first slot (a tuple is a run of untyped pointer slots), bit i of `boxed` marks slot i as a
 * box, bit i of `vectors` a box holding a vector whose element block the tuple owns too and
 * bit i of `strings` a box holding a String whose text the tuple owns too. As a cleanup it
 * frees those blocks and texts and the boxes (any other value a box holds is left to its
 * holders) and clears the slots, so a second release does nothing. */
typedef struct {
    void** slots;
    uint64_t boxed;
    uint64_t vectors;
    uint64_t strings;
} VyrTupleBoxes;
/* rt_tuple_free_boxes, the cleanup, is in rt_string.h, as it releases Strings. */

/* Predicate of filter: receives an element as rt_vec_get_at gives it, nonzero keeps it. */
typedef int (*VyrVecPredicate)(int64_t elem);

/* A new vector of the elements of v that pred keeps; with no predicate (NULL) a copy of v. */
VyrVec rt_vec_filter_with(VyrVec v, VyrVecPredicate pred);

/* Helper of the rt_vec_filter macro: the predicate when one was given, else NULL. */
VyrVec rt_vec_filter_args(VyrVec v, int count, ...);

/* ---- element-typed methods ----
 * The functions named _int take vectors of 1-, 2-, 4- or 8-byte signed integers (Char, Bool
 * and Int elements), _float vectors of double; those over strings are in rt_string.h. A
 * vector whose element size does not fit the function ends the program with a message. */

/* Sorts the elements in place into ascending order, keeping equal elements in their order;
 * NaN sorts after every number. */
void rt_vec_sort_int(VyrVec* v);
void rt_vec_sort_float(VyrVec* v);

/* 1 when an element equals x, else 0. */
int rt_vec_contains_int(VyrVec v, int64_t x);
int rt_vec_contains_float(VyrVec v, double x);

/* Inserts a copy of the element at value before position index (0 to len; len appends);
 * any other index ends the program with a message. */
void rt_vec_insert(VyrVec* v, int64_t index, const void* value);

/* Removes the element at index (0 to len - 1), copying it to out unless out is NULL; the
 * later elements move up. Any other index ends the program with a message. */
void rt_vec_remove(VyrVec* v, int64_t index, void* out);

/* map: writes the result for the element at in into out (out_size bytes). */
typedef void (*VyrVecMapFn)(void* ctx, const void* in, void* out);

/* A new vector of out_size-byte elements, fn's result for each element of v in order. */
VyrVec rt_vec_map_with(VyrVec v, size_t out_size, VyrVecMapFn fn, void* ctx);

/* filter: nonzero keeps the element at elem. */
typedef int (*VyrVecKeepFn)(void* ctx, const void* elem);

/* A new vector of the elements of v that keep keeps, in order. */
VyrVec rt_vec_filter_ctx(VyrVec v, VyrVecKeepFn keep, void* ctx);

/* ---- byte vectors: one int64_t element (0 to 255) per byte, a language Vec<u8> ---- */

/* A vector holding the n bytes at bytes. */
VyrVec rt_vec_from_bytes(const void* bytes, size_t n);

/* Room for the reason rt_vec_bytes gives, terminator included. */
#define RT_VEC_WHY 96

/* The bytes of a byte vector (int64_t elements 0 to 255, or single-byte elements) in a heap
 * block of len bytes the caller frees; NULL with the reason in why[RT_VEC_WHY] when an
 * element is no byte. */
unsigned char* rt_vec_bytes(VyrVec v, char* why);

#ifdef __cplusplus
}

/* C++ callers (tests, tools) get the two forms of rt_vec_get as overloads. */
static inline void* rt_vec_get(VyrVec v, int64_t index) {
    return rt_vec_get_val(v, index);
}
static inline void* rt_vec_get(const VyrVec* v, int64_t index) {
    return rt_vec_get_ref(v, index);
}

#else

/* Generated indexing passes the vector itself, generated first/last pass its address; one
 * name serves both. The operand is not evaluated by _Generic, only by the chosen call. */
#define rt_vec_get(v, index) \
    _Generic((v), VyrVec*: rt_vec_get_ref, const VyrVec*: rt_vec_get_ref,            \
             default: rt_vec_get_val)((v), (index))

/* Generated code writes "rt_vec_filter(v, pred)" or, without a predicate, "rt_vec_filter(v, )";
 * the count tells rt_vec_filter_args whether a predicate follows. */
#define rt_vec_filter(v, ...) rt_vec_filter_args((v), 0 __VA_OPT__(+1, __VA_ARGS__))

#endif

#endif /* VYR_RT_VEC_H */
