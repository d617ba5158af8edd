/* Reference-counted byte strings. */
#include "rt_string.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"

/* Bytes the heap block at p can hold (at least what was asked for it). */
static size_t block_room(void* p) {
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

rt_string_t rt_string_from_bytes(const char* bytes, size_t length) {
    rt_string_t s;
    if (bytes == NULL) length = 0;
    if (length >= (size_t)INT64_MAX)
        rt_panic("string of %llu bytes is too long", (unsigned long long)length);
    s.data = (char*)rt_xmalloc(length + 1);
    if (length > 0) memcpy(s.data, bytes, length);
    s.data[length] = '\0';
    s.length = (int64_t)length;
    s.ref_count = 1;
    return s;
}

rt_string_t rt_string_from(const char* text) {
    return rt_string_from_bytes(text, text != NULL ? strlen(text) : 0);
}

/* Bytes of s that may be read: NULL text or a negative length count as empty. */
static size_t visible_length(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

rt_string_t rt_string_concat(rt_string_t a, rt_string_t b) {
    size_t la = visible_length(a);
    size_t lb = visible_length(b);
    if (la > (size_t)INT64_MAX - 1 - lb) rt_panic("concatenated string is too long");
    rt_string_t s;
    s.data = (char*)rt_xmalloc(la + lb + 1);
    if (la > 0) memcpy(s.data, a.data, la);
    if (lb > 0) memcpy(s.data + la, b.data, lb);
    s.data[la + lb] = '\0';
    s.length = (int64_t)(la + lb);
    s.ref_count = 1;
    return s;
}

rt_string_t rt_string_append(rt_string_t left, rt_string_t right) {
    if (left.data == NULL || left.ref_count != 1) {
        rt_string_t s = rt_string_concat(left, right);
        rt_string_release(&left);
        return s;
    }
    size_t la = visible_length(left);
    size_t lb = visible_length(right);
    if (la > (size_t)INT64_MAX - 1 - lb) rt_panic("concatenated string is too long");
    size_t need = la + lb + 1;
    if (need > block_room(left.data)) {
        /* right may be a view of left's own block (s + s): its place in the block is kept
         * across the move. */
        int inside = lb > 0 && right.data >= left.data && right.data < left.data + la + 1;
        size_t offset = inside ? (size_t)(right.data - left.data) : 0;
        /* Doubling keeps a long run of appends linear in the bytes appended. */
        size_t room = need <= SIZE_MAX / 2 ? need * 2 : need;
        left.data = (char*)rt_xrealloc(left.data, room);
        if (inside) right.data = left.data + offset;
    }
    if (lb > 0) memmove(left.data + la, right.data, lb);
    left.data[la + lb] = '\0';
    left.length = (int64_t)(la + lb);
    return left;
}

rt_string_t rt_string_copy(rt_string_t s) {
    return rt_string_from_bytes(s.data, visible_length(s));
}

void rt_string_retain(rt_string_t* s) {
    if (s != NULL) s->ref_count++;
}

void rt_string_release(rt_string_t* s) {
    if (s == NULL || s->data == NULL) return;
    s->ref_count--;
    if (s->ref_count > 0) return;
    free(s->data);
    s->data = NULL;
    s->length = 0;
    s->ref_count = 0;
}

void rt_string_release_at(rt_string_t** at) {
    if (at != NULL) rt_string_release(*at);
}

int rt_string_eq(rt_string_t a, rt_string_t b) {
    size_t la = visible_length(a);
    if (la != visible_length(b)) return 0;
    return la == 0 || memcmp(a.data, b.data, la) == 0;
}
