/* Memory-event ring: records allocations and region drops in a ring of the last
 * 4096 timestamped events, keeps running totals, tells how much memory was live
 * at a given time, and writes the ring as trace-event JSON (an object with a
 * "traceEvents" array of complete events) that trace viewers load.
 *
 * Two layers: rt_profiler_* work on a ring the caller owns; vyr_profiler_ring_*
 * are the interface for programs written in the language, which keep the ring
 * on the heap behind a handle (the ring's address, 0 for none). A ring belongs
 * to one thread. Everything here is static inline: each unit that includes the
 * header carries its own copy of what it calls.
 */
#ifndef SAMPLE_RT_PROFILER_H
#define SAMPLE_RT_PROFILER_H

#ifndef __USE_MINGW_ANSI_STDIO
#define __USE_MINGW_ANSI_STDIO 1 /* C99 snprintf on MinGW: %llu as on Linux */
#endif

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_string.h"

/* ---- the clock: a counter and its frequency in ticks per second ---- */

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

static inline uint64_t rt_profiler__ticks(void) {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return (uint64_t)v.QuadPart;
}
static inline uint64_t rt_profiler__ticks_per_second(void) {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return (uint64_t)v.QuadPart;
}
#else
#include <time.h>

/* The monotonic clock in nanoseconds stands in for the performance counter. */
static inline uint64_t rt_profiler__ticks(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}
static inline uint64_t rt_profiler__ticks_per_second(void) {
    return 1000000000u;
}
#endif

/* ---- records ---- */

#define VYR_MEM_RING_SIZE 4096 /* a power of two: the slot is head & (size - 1) */
#define VYR_MEM_TAG_SIZE 64

enum { VYR_MEM_ALLOC = 1, VYR_MEM_REGION_DROP = 2 };

typedef struct {
    uint64_t ts_us;             /* microseconds from the ring's start to the event */
    uint32_t kind;              /* VYR_MEM_ALLOC or VYR_MEM_REGION_DROP */
    uint32_t region;            /* the caller's region number */
    uint64_t bytes;             /* size of the allocation or drop */
    int64_t cumulative;         /* live bytes after the event */
    char tag[VYR_MEM_TAG_SIZE]; /* NUL-terminated UTF-8, at most 63 bytes */
} VyrMemEvent;

/* About 400 KB: keep it on the heap (vyr_profiler_ring_init), never on a stack. */
typedef struct {
    VyrMemEvent events[VYR_MEM_RING_SIZE];
    uint32_t head;  /* events ever pushed; the next slot is head & 4095 */
    uint32_t count; /* events held, at most 4096 */
    uint64_t start_us;
    uint64_t total_allocated;
    uint64_t peak_bytes;
    uint64_t current_bytes;
    uint32_t live_allocations; /* allocations not yet matched by a drop, never below 0 */
    uint32_t events_recorded;  /* allocations plus drops */
} VyrMemRing;

/* The JSON name of each kind; kinds 0 and 3 are never recorded. */
static const char* const rt_profiler__kind_names[] = {"region_create", "arena_alloc",
                                                      "region_destroy", "heap_escape"};

/* Microseconds of ticks at freq ticks per second. The product is taken in 128
 * bits, so neither a large counter nor a fine clock can overflow it; the result
 * saturates, and a clock without frequency reads 0. */
static inline uint64_t rt_profiler__ticks_to_us(uint64_t ticks, uint64_t freq) {
    if (freq == 0) return 0;
    unsigned __int128 us = (unsigned __int128)ticks * 1000000u / freq;
    return us > UINT64_MAX ? UINT64_MAX : (uint64_t)us;
}

/* The clock in microseconds; the frequency is read once, on first use. */
static inline uint64_t rt_profiler_now_us(void) {
    static uint64_t freq;
    if (freq == 0) freq = rt_profiler__ticks_per_second();
    return rt_profiler__ticks_to_us(rt_profiler__ticks(), freq);
}

/* Empties the ring and starts its clock. */
static inline void rt_profiler_init(VyrMemRing* ring) {
    memset(ring, 0, sizeof *ring);
    ring->start_us = rt_profiler_now_us();
}

/* Copies at most 63 bytes of text (none for NULL), never cutting a UTF-8
 * character in two. */
static inline void rt_profiler__copy_tag(char* dest, const char* text) {
    dest[0] = '\0';
    if (text == NULL) return;
    /* The tag's bytes and the one after the cut, read no further than the
     * text's end (so short texts are never read past). */
    char head[VYR_MEM_TAG_SIZE + 1] = {0};
    strncpy(head, text, VYR_MEM_TAG_SIZE);
    size_t n = strnlen(head, VYR_MEM_TAG_SIZE - 1);
    if (n == VYR_MEM_TAG_SIZE - 1) {
        /* When the byte after the cut continues a character, cut before that
         * character's first byte (at most three bytes back; text that is not
         * UTF-8 there is cut where it is). */
        size_t start = n;
        while (start > n - 3 && ((unsigned char)head[start] & 0xC0) == 0x80) start--;
        if (start < n && ((unsigned char)head[start] & 0xC0) == 0xC0) n = start;
    }
    memcpy(dest, head, n);
    dest[n] = '\0';
}

/* Appends one event, overwriting the oldest once the ring is full. */
static inline void rt_profiler__push(VyrMemRing* ring, uint32_t kind, uint32_t region,
                                     uint64_t bytes, int64_t cumulative, const char* tag) {
    VyrMemEvent* e = &ring->events[ring->head & (VYR_MEM_RING_SIZE - 1)];
    uint64_t now = rt_profiler_now_us();
    e->ts_us = now > ring->start_us ? now - ring->start_us : 0;
    e->kind = kind;
    e->region = region;
    e->bytes = bytes;
    e->cumulative = cumulative;
    rt_profiler__copy_tag(e->tag, tag);
    ring->head++;
    if (ring->count < VYR_MEM_RING_SIZE) ring->count++;
}

/* Live bytes as a JSON-safe signed value. */
static inline int64_t rt_profiler__live(const VyrMemRing* ring) {
    return ring->current_bytes > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)ring->current_bytes;
}

/* Records an allocation; nothing for a NULL ring. */
static inline void rt_profiler_record_alloc(VyrMemRing* ring, uint32_t region, uint64_t bytes,
                                            const char* tag) {
    if (ring == NULL) return;
    ring->total_allocated += bytes;
    ring->current_bytes += bytes;
    if (ring->current_bytes > ring->peak_bytes) ring->peak_bytes = ring->current_bytes;
    ring->live_allocations++;
    ring->events_recorded++;
    rt_profiler__push(ring, VYR_MEM_ALLOC, region, bytes, rt_profiler__live(ring), tag);
}

/* Records a region drop (live bytes never below 0); nothing for a NULL ring. */
static inline void rt_profiler_record_region_drop(VyrMemRing* ring, uint32_t region,
                                                  uint64_t bytes) {
    if (ring == NULL) return;
    ring->current_bytes = bytes > ring->current_bytes ? 0 : ring->current_bytes - bytes;
    if (ring->live_allocations > 0) ring->live_allocations--;
    ring->events_recorded++;
    rt_profiler__push(ring, VYR_MEM_REGION_DROP, region, bytes, rt_profiler__live(ring),
                      "region_drop");
}

/* The held event at position i, counted from the oldest. */
static inline const VyrMemEvent* rt_profiler__event(const VyrMemRing* ring, uint32_t i) {
    uint32_t oldest = ring->count == VYR_MEM_RING_SIZE ? ring->head : 0;
    return &ring->events[(oldest + i) & (VYR_MEM_RING_SIZE - 1)];
}

/* Live bytes after the last event at or before t_us (microseconds from the
 * ring's start); 0 for a NULL or empty ring or a time before the first event. */
static inline int64_t rt_profiler_scrub_timeline(const VyrMemRing* ring, uint64_t t_us) {
    if (ring == NULL) return 0;
    int64_t live = 0;
    for (uint32_t i = 0; i < ring->count; i++) {
        const VyrMemEvent* e = rt_profiler__event(ring, i);
        if (e->ts_us > t_us) break;
        live = e->cumulative;
    }
    return live < 1 ? 0 : live;
}

/* ---- JSON ---- */

/* Length of the valid UTF-8 character at p (1 to 4), or 0 when the bytes there
 * do not form one (overlong forms, surrogates and values past U+10FFFF
 * included). */
static inline size_t rt_profiler__utf8_len(const unsigned char* p) {
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t n = c >= 0xC2 && c <= 0xDF   ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    for (size_t i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
    }
    if (n == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))) return 0;
    if (n == 4 && ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))) return 0;
    return n;
}

/* Writes text as the inside of a JSON string into out (room for
 * 6 x strlen(text) + 1 bytes): quotes, backslashes and control characters are
 * escaped, bytes that are not UTF-8 become U+FFFD. */
static inline void rt_profiler__escape(char* out, const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    while (*p != '\0') {
        size_t n = rt_profiler__utf8_len(p);
        if (*p == '"' || *p == '\\') {
            *out++ = '\\';
            *out++ = (char)*p++;
        } else if (*p < 0x20) {
            out += sprintf(out, "\\u%04x", *p++);
        } else if (n == 0) {
            out += sprintf(out, "\\ufffd");
            p++;
        } else {
            memcpy(out, p, n);
            out += n;
            p += n;
        }
    }
    *out = '\0';
}

/* Room for one event's JSON text: the fixed part, three 20-digit numbers and a
 * 63-byte tag escaped six bytes for one. */
#define VYR_MEM_EVENT_JSON_MAX (160 + 3 * 20 + 6 * (VYR_MEM_TAG_SIZE - 1))

/* One event's JSON text, with a leading comma unless it is the first. */
static inline int rt_profiler__event_json(char* out, const VyrMemEvent* e, int first) {
    char tag[6 * VYR_MEM_TAG_SIZE];
    rt_profiler__escape(tag, e->tag);
    return snprintf(
        out, VYR_MEM_EVENT_JSON_MAX,
        "%s{\"name\":\"%s\",\"ph\":\"X\",\"ts\":%llu,\"dur\":1,\"args\":{\"bytes\":%llu,"
        "\"cumulative\":%lld,\"tag\":\"%s\"}}",
        first ? "" : ",", rt_profiler__kind_names[e->kind < 4 ? e->kind : 0],
        (unsigned long long)e->ts_us, (unsigned long long)e->bytes, (long long)e->cumulative, tag);
}

/* Writes the trace JSON into buffer; returns its length and stores in *written
 * how many events it holds. Room for the closing part is kept back, so the text
 * is always complete JSON: when the buffer runs short, the newest events are
 * left out. 0 (buffer untouched) for a NULL ring or buffer, or a buffer too
 * small for an empty trace. */
static inline size_t rt_profiler__json(const VyrMemRing* ring, char* buffer, size_t size,
                                       uint32_t* written) {
    static const char head[] = "{\"traceEvents\":[";
    char tail[160];
    *written = 0;
    if (ring == NULL || buffer == NULL) return 0;
    int tail_len =
        snprintf(tail, sizeof tail,
                 "],\"displayTimeUnit\":\"us\",\"metadata\":{\"total_allocated\":%llu,"
                 "\"peak_bytes\":%llu}}",
                 (unsigned long long)ring->total_allocated, (unsigned long long)ring->peak_bytes);
    size_t reserve = (size_t)tail_len + 1; /* the closing part and the NUL */
    size_t len = sizeof head - 1;
    if (size < len + reserve) return 0;
    memcpy(buffer, head, len);
    char event[VYR_MEM_EVENT_JSON_MAX];
    for (uint32_t i = 0; i < ring->count; i++) {
        int n = rt_profiler__event_json(event, rt_profiler__event(ring, i), i == 0);
        if (n < 0 || (size_t)n >= sizeof event || size - len - reserve < (size_t)n) break;
        memcpy(buffer + len, event, (size_t)n);
        len += (size_t)n;
        *written = i + 1;
    }
    memcpy(buffer + len, tail, reserve); /* the tail and its NUL */
    return len + (size_t)tail_len;
}

/* Writes the ring as trace-event JSON into buffer, which always ends up holding
 * complete JSON (see rt_profiler__json); its length without the NUL, or 0. */
static inline size_t rt_profiler_sprint_json(const VyrMemRing* ring, char* buffer, size_t size) {
    uint32_t written;
    return rt_profiler__json(ring, buffer, size, &written);
}

/* The bytes that the JSON of every held event needs at most, NUL included. */
static inline size_t rt_profiler_json_capacity(const VyrMemRing* ring) {
    return 256 + (size_t)(ring != NULL ? ring->count : 0) * VYR_MEM_EVENT_JSON_MAX;
}

/* ---- the interface for the language ---- */

/* A new ring on the heap, its clock started; 0 when memory is short. The ring
 * lives as long as the program. */
static inline int64_t vyr_profiler_ring_init(void) {
    VyrMemRing* ring = (VyrMemRing*)malloc(sizeof *ring);
    if (ring == NULL) return 0;
    rt_profiler_init(ring);
    return (int64_t)(intptr_t)ring;
}

static inline VyrMemRing* vyr_profiler__ring(int64_t handle) {
    return (VyrMemRing*)(intptr_t)handle;
}

/* Records an allocation with the tag's text; returns 0. Nothing for handle 0. */
static inline int32_t vyr_profiler_ring_alloc(int64_t handle, uint32_t region, uint64_t bytes,
                                              rt_string_t tag) {
    if (handle != 0) rt_profiler_record_alloc(vyr_profiler__ring(handle), region, bytes, tag.data);
    return 0;
}

/* Records a region drop; returns 0. Nothing for handle 0. */
static inline int32_t vyr_profiler_ring_drop(int64_t handle, uint32_t region, uint64_t bytes) {
    if (handle != 0) rt_profiler_record_region_drop(vyr_profiler__ring(handle), region, bytes);
    return 0;
}

/* Live bytes at t_us (see rt_profiler_scrub_timeline); 0 for handle 0. */
static inline int64_t vyr_profiler_ring_scrub(int64_t handle, uint64_t t_us) {
    return handle != 0 ? rt_profiler_scrub_timeline(vyr_profiler__ring(handle), t_us) : 0;
}

/* The ring's complete trace JSON as a new string (count 1, caller owns it);
 * "{\"traceEvents\":[]}" for handle 0 or when memory is short. */
static inline rt_string_t vyr_profiler_ring_json(int64_t handle) {
    const VyrMemRing* ring = vyr_profiler__ring(handle);
    size_t size = rt_profiler_json_capacity(ring);
    char* buffer = handle != 0 ? (char*)malloc(size) : NULL;
    if (buffer == NULL) return rt_string_from("{\"traceEvents\":[]}");
    rt_string_t s;
    s.data = buffer;
    s.length = (int64_t)rt_profiler_sprint_json(ring, buffer, size);
    s.ref_count = 1;
    return s;
}

#endif /* SAMPLE_RT_PROFILER_H */
