/* Maps from keys to 64-bit values, behind every language map.
 *
 * Keys are strings (rt_map_insert and its companions) or 64-bit integers (the _int
 * functions: Int, Char and Bool keys); a string key and an integer key never match each
 * other. The map owns copies of its string keys; the caller's key strings are neither kept
 * nor released. Values are 64-bit integers: generated code boxes wider values on the heap
 * and stores the pointer, which the map never frees. Copies of a VyrMap share its tables,
 * like copies of a vector share their block; rt_map_clone makes one that does not.
 *
 * Entries keep the order in which their keys were first inserted; replacing a value keeps
 * the key's place. Iteration walks positions in that order:
 *     for (int64_t p = rt_map_next(&m, 0); p >= 0; p = rt_map_next(&m, p + 1)) ...
 * Removing entries during such a walk is allowed; inserting a new key is not (positions may
 * move when the map grows).
 */
#ifndef VYR_RT_MAP_H
#define VYR_RT_MAP_H

#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VyrMapEntry VyrMapEntry;

typedef struct {
    VyrMapEntry* entries; /* in insertion order; `used` taken, removed ones marked empty */
    uint64_t* slots;      /* cap hash slots, each an entry position + 1 or 0 when empty */
    uint64_t cap;         /* slots allocated, 0 or a power of two */
    uint64_t used;        /* entries taken, removed ones included */
    uint64_t len;         /* keys stored (read by generated m.len()) */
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

/* The same four for integer keys. */
void rt_map_insert_int(VyrMap* m, int64_t key, int64_t value);
VyrOption rt_map_get_int(VyrMap* m, int64_t key);
int rt_map_contains_key_int(VyrMap* m, int64_t key);
int rt_map_remove_int(VyrMap* m, int64_t key);

/* rt_map_insert and rt_map_remove, and their integer-key forms, for a map whose values are
 * all heap boxes generated code made for it, owned by the map alone: the value an insert
 * replaces and the one a remove takes out are freed. */
void rt_map_insert_box(VyrMap* m, rt_string_t key, int64_t value);
int rt_map_remove_box(VyrMap* m, rt_string_t key);
void rt_map_insert_box_int(VyrMap* m, int64_t key, int64_t value);
int rt_map_remove_box_int(VyrMap* m, int64_t key);

/* The same for a map whose value boxes each hold a String the map owns too: the String of a
 * value replaced or removed is released with its box. */
void rt_map_insert_string_box(VyrMap* m, rt_string_t key, int64_t value);
int rt_map_remove_string_box(VyrMap* m, rt_string_t key);
void rt_map_insert_string_box_int(VyrMap* m, int64_t key, int64_t value);
int rt_map_remove_string_box_int(VyrMap* m, int64_t key);

/* The position of the first entry at or after pos, in insertion order, or -1 when none is
 * left. */
int64_t rt_map_next(const VyrMap* m, int64_t pos);

/* The key at a position rt_map_next gave: a new string the caller owns (an integer key
 * gives its decimal text), or the integer (a string key gives 0). */
rt_string_t rt_map_key_at(const VyrMap* m, int64_t pos);
int64_t rt_map_int_key_at(const VyrMap* m, int64_t pos);

/* The value at a position rt_map_next gave. */
int64_t rt_map_value_at(const VyrMap* m, int64_t pos);

/* A map of its own with m's keys and values in m's order, for a copy of a map value that
 * must not share m's tables. box_size 0: the values are copied as they are; otherwise each
 * value is a heap box of box_size bytes and the copy gets new boxes with the same bytes,
 * and with strings set each box holds a String, copied too. */
VyrMap rt_map_clone(VyrMap m, int64_t box_size, int strings);

/* Frees the tables and every key copy; the map is empty afterwards. */
void rt_map_free(VyrMap* m);

/* rt_map_free of the map *held points to: a cleanup for a pointer to a map whose tables its
 * holder owns alone. */
static inline void rt_map_free_held(VyrMap** held) {
    rt_map_free(*held);
}

/* The same, and first frees each stored value as the heap box generated code made for it (a
 * map whose values are all such boxes, owned by the map alone). */
void rt_map_free_boxes(VyrMap* m);

/* rt_map_free_boxes for a map of rt_map_insert_string_box values: each box's String is
 * released before the box is freed. */
void rt_map_free_string_boxes(VyrMap* m);

/* Frees the tables and key copies of each map v holds, then v's own block, as rt_vec_release
 * does: for a vector of maps that alone holds its maps' tables (what their values point to
 * is left to its holders). A vector whose elements are not maps (one made before its element
 * type was known and never filled) frees only its block. */
void rt_vec_release_maps(VyrVec* v);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_MAP_H */
