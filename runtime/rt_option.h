/* Tagged values shared by every runtime module and every generated program.
 *
 * VyrOption and VyrResult have one layout: a 32-bit tag and a 64-bit payload.
 * Generated code builds and reads them directly (.tag, .data.int_val,
 * .data.float_val, .data.ptr_val), so the layout is fixed. A runtime function
 * that returns a heap record puts its pointer in ptr_val; one that succeeds
 * with nothing to return puts 0 there.
 *
 * Payload convention shared by generated code and the runtime: integers,
 * booleans and characters live in int_val, floating-point numbers in
 * float_val, pointers in ptr_val as they are; every other value (a string,
 * struct, tuple, enum, vector, map, option or result) is an owned heap copy
 * whose address is in ptr_val, made by rt_payload_box and read back through a
 * pointer to its type.
 *
 * The constructors are static: every unit that includes this header carries
 * its own copy and the library defines no symbol for them.
 */
#ifndef VYR_RT_OPTION_H
#define VYR_RT_OPTION_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "rt_panic.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OPTION_NONE 0
#define OPTION_SOME 1
#define RESULT_ERR 0
#define RESULT_OK 1

typedef union {
    int64_t int_val;
    double float_val;
    void* ptr_val;
} VyrPayload;

typedef struct {
    int32_t tag; /* OPTION_SOME or OPTION_NONE */
    VyrPayload data;
} VyrOption;

typedef struct {
    int32_t tag; /* RESULT_OK or RESULT_ERR */
    VyrPayload data;
} VyrResult;

/* Some holding the integer v. */
static inline VyrOption rt_option_some_int(int64_t v) {
    VyrOption o;
    o.tag = OPTION_SOME;
    o.data.int_val = v;
    return o;
}

/* Some holding the pointer p; ownership of *p is the caller's business. */
static inline VyrOption rt_option_some_ptr(void* p) {
    VyrOption o;
    o.tag = OPTION_SOME;
    o.data.ptr_val = p;
    return o;
}

/* An owned heap copy of the size bytes at value, for a payload that does not
 * fit the 64-bit union by value. Ends the process when memory is exhausted. */
static inline void* rt_payload_box(const void* value, size_t size) {
    void* box = rt_xmalloc(size);
    __builtin_memcpy(box, value, size);
    return box;
}

/* Gives the tagged value whose tag and payload are given a payload box of its
 * own: when the side the tag names is boxed (its size, set_size for Some or
 * Ok and clear_size for None or Err, is not 0), the box is copied. The
 * values the box holds are shared with the old box, not copied. */
static inline void rt_payload_rebox(int32_t tag, VyrPayload* data, size_t set_size,
                                    size_t clear_size) {
    const size_t size = tag ? set_size : clear_size;
    if (size != 0 && data->ptr_val != NULL) data->ptr_val = rt_payload_box(data->ptr_val, size);
}

/* Cleanups for a VyrOption or VyrResult variable that alone holds its
 * payload box: free the box of Some or Ok, of None or Err, or of either
 * side. Only the box goes; the values it holds are left to their holders. */
static inline void rt_payload_free_box_when(const void* holder, int32_t boxed_tag) {
    VyrOption value;
    __builtin_memcpy(&value, holder, sizeof value);
    if (value.tag == boxed_tag) free(value.data.ptr_val);
}
static inline void rt_payload_free_set_box(const void* holder) {
    rt_payload_free_box_when(holder, OPTION_SOME);
}
static inline void rt_payload_free_clear_box(const void* holder) {
    rt_payload_free_box_when(holder, OPTION_NONE);
}
static inline void rt_payload_free_either_box(const void* holder) {
    rt_payload_free_set_box(holder);
    rt_payload_free_clear_box(holder);
}

/* None, with a null payload. */
static inline VyrOption rt_option_none(void) {
    VyrOption o;
    o.tag = OPTION_NONE;
    o.data.ptr_val = NULL;
    return o;
}

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_OPTION_H */
