/* Result constructors shared by the runtime modules that report failures as values.
 *
 * An Err made here carries its reason as a heap rt_string_t in ptr_val, the form in which
 * generated code reads a String payload: the caller frees the text with rt_string_release
 * and the record with free. Static, like the option constructors: every unit that includes
 * this header carries its own copy.
 */
#ifndef VYR_RT_RESULT_H
#define VYR_RT_RESULT_H

#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Ok holding the integer v. */
static inline VyrResult rt_result_ok_int(int64_t v) {
    VyrResult r;
    r.tag = RESULT_OK;
    r.data.int_val = v;
    return r;
}

/* Ok holding the pointer p (NULL for success with nothing to return). */
static inline VyrResult rt_result_ok_ptr(void* p) {
    VyrResult r;
    r.tag = RESULT_OK;
    r.data.ptr_val = p;
    return r;
}

/* Err holding the pointer p. */
static inline VyrResult rt_result_err_ptr(void* p) {
    VyrResult r;
    r.tag = RESULT_ERR;
    r.data.ptr_val = p;
    return r;
}

/* A heap copy of s (the text is not copied; the record now stands for it). */
static inline rt_string_t* rt_string_box(rt_string_t s) {
    return (rt_string_t*)rt_payload_box(&s, sizeof s);
}

/* Err whose payload is a heap string holding message. */
static inline VyrResult rt_result_err_text(const char* message) {
    return rt_result_err_ptr(rt_string_box(rt_string_from(message)));
}

/* Ok whose payload is a heap copy of the vector v (its block now belongs to the payload). */
static inline VyrResult rt_result_ok_vec(VyrVec v) {
    return rt_result_ok_ptr(rt_payload_box(&v, sizeof v));
}

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_RESULT_H */
