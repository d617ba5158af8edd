// Reading the heap strings that runtime results and options carry, freeing them as the
// caller of the runtime must.
#ifndef VYR_TESTS_RUNTIME_BOXED_TEXT_H
#define VYR_TESTS_RUNTIME_BOXED_TEXT_H

#include <cstdlib>
#include <string>

#include "rt_option.h"
#include "rt_string.h"

// The text of a payload that points to a heap rt_string_t ("<null>" for none); frees both.
inline std::string take_boxed_text(void* payload) {
    rt_string_t* s = (rt_string_t*)payload;
    if (s == nullptr) return "<null>";
    std::string text(s->data != nullptr ? s->data : "", (size_t)s->length);
    rt_string_release(s);
    free(s);
    return text;
}

// The reason an Err carries, freed; "<ok>" for an Ok.
inline std::string take_reason(VyrResult r) {
    return r.tag == RESULT_OK ? "<ok>" : take_boxed_text(r.data.ptr_val);
}

#endif  // VYR_TESTS_RUNTIME_BOXED_TEXT_H
