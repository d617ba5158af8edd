/* Maps from string keys to 64-bit values, behind every language map.
 *
 * A VyrMap is a value that generated code declares and passes by address. The
 * map owns copies of its keys; the caller's key strings are neither kept nor
 * released. Values are 64-bit integers: generated code boxes wider values on
 * the heap and stores the pointer, which the map never frees. Copies of a
 * VyrMap share its slot table, like copies of a vector share their block.
 */
#ifndef VYR_RT_MAP_H
#define VYR_RT_MAP_H

#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VyrMapSlot VyrMapSlot;

typedef struct {
    VyrMapSlot* slots; /* cap slots, NULL while cap is 0 */
    uint64_t cap;      /* slots allocated, 0 or a power of two */
    uint64_t len;      /* keys stored (read by generated m.len()) */
} VyrMap;

/* An empty map; allocates nothing. */
VyrMap rt_map_new(void);

/* Stores value under a copy of key's bytes, replacing an earlier value; aborts on exhausted
 * memory. */
void rt_map_insert(VyrMap* m, rt_string_t key, int64_t value);

/* Some with the value stored under key in int_val, or None. */
VyrOption rt_map_get(VyrMap* m, rt_string_t key);

/* 1 when key is present, else 0. */
int rt_map_contains_key(VyrMap* m, rt_string_t key);

/* The same as rt_map_contains_key (the map method contains). */
int rt_map_contains(VyrMap* m, rt_string_t key);

/* Removes key and its value; 1 when it was present, else 0. */
int rt_map_remove(VyrMap* m, rt_string_t key);

/* Frees the slot table and every key copy; the map is empty afterwards. */
void rt_map_free(VyrMap* m);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_MAP_H */
