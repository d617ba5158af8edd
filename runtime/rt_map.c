/* Maps that keep insertion order: the entries live in an array in the order their keys
 * arrived, and an open-addressing hash table with linear probing points into it. Removal
 * marks the entry empty and shifts later members of its probe run back (so lookups never
 * meet tombstones); the marked entries are dropped when the array is next rebuilt. The table
 * is kept at most three quarters full. */
#include "rt_map.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"

enum { KEY_REMOVED = -1, KEY_STRING = 0, KEY_INT = 1 };

struct VyrMapEntry {
    char* key;        /* owned copy of a string key's bytes, terminated; NULL otherwise */
    uint64_t key_len; /* bytes of a string key */
    int64_t int_key;  /* an integer key */
    int kind;         /* KEY_STRING, KEY_INT or KEY_REMOVED */
    uint64_t hash;
    int64_t value;
};

enum { MAP_FIRST_CAP = 16 };

/* A key being looked for. */
typedef struct {
    int kind;
    const char* bytes;
    uint64_t len;
    int64_t int_key;
    uint64_t hash;
} Key;

/* FNV-1a over the key bytes. */
static uint64_t hash_bytes(const char* bytes, uint64_t len) {
    uint64_t h = 1469598103934665603ULL;
    for (uint64_t i = 0; i < len; i++) {
        h ^= (unsigned char)bytes[i];
        h *= 1099511628211ULL;
    }
    return h;
}

/* The finaliser of SplitMix64: nearby integers land far apart. */
static uint64_t hash_int(int64_t k) {
    uint64_t z = (uint64_t)k + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

static Key string_key(rt_string_t s) {
    Key k = {KEY_STRING, s.data, (s.data != NULL && s.length > 0) ? (uint64_t)s.length : 0, 0, 0};
    k.hash = hash_bytes(k.bytes, k.len);
    return k;
}

static Key int_key(int64_t v) {
    Key k = {KEY_INT, NULL, 0, v, hash_int(v)};
    return k;
}

static int matches(const VyrMapEntry* e, const Key* k) {
    if (e->hash != k->hash || e->kind != k->kind) return 0;
    if (k->kind == KEY_INT) return e->int_key == k->int_key;
    /* A key with NULL text is the empty key; memcmp must not see its NULL pointer. */
    return e->key_len == k->len && (k->len == 0 || memcmp(e->key, k->bytes, (size_t)k->len) == 0);
}

/* Index of the slot pointing at key's entry, or of the empty slot where it would go.
 * Requires cap > 0. */
static uint64_t find_slot(const VyrMap* m, const Key* k) {
    uint64_t mask = m->cap - 1;
    for (uint64_t i = k->hash & mask;; i = (i + 1) & mask) {
        uint64_t s = m->slots[i];
        if (s == 0 || matches(&m->entries[s - 1], k)) return i;
    }
}

/* Entries the array holds for a table of cap slots: the load limit. */
static uint64_t entry_room(uint64_t cap) {
    return cap / 4 * 3;
}

/* Tables of cap slots (a power of two) with no entry yet, for a map of len keys. */
static VyrMap empty_tables(uint64_t cap, uint64_t len) {
    VyrMap m = {rt_xmalloc((size_t)entry_room(cap) * sizeof(VyrMapEntry)),
                rt_xcalloc((size_t)cap, sizeof(uint64_t)), cap, 0, len};
    return m;
}

/* Puts *e after the entries of m and points a free slot of its probe run at it; m has room. */
static void append_entry(VyrMap* m, const VyrMapEntry* e) {
    m->entries[m->used] = *e;
    uint64_t mask = m->cap - 1, s = e->hash & mask;
    while (m->slots[s] != 0) s = (s + 1) & mask;
    m->slots[s] = ++m->used;
}

/* Rebuilds the tables with cap slots, dropping removed entries and keeping the order. */
static void rebuild(VyrMap* m, uint64_t cap) {
    if (cap > SIZE_MAX / sizeof(VyrMapEntry))
        rt_panic("map of %llu slots is too large", (unsigned long long)cap);
    VyrMap grown = empty_tables(cap, m->len);
    for (uint64_t i = 0; i < m->used; i++) {
        const VyrMapEntry* e = &m->entries[i];
        if (e->kind != KEY_REMOVED) append_entry(&grown, e);
    }
    free(m->entries);
    free(m->slots);
    *m = grown;
}

/* Makes room for one more entry: a new table when there is none; otherwise, when the array
 * is full, the same size again if removed entries free enough of it, else double. */
static void reserve(VyrMap* m) {
    if (m->cap == 0) {
        rebuild(m, MAP_FIRST_CAP);
    } else if (m->used >= entry_room(m->cap)) {
        rebuild(m, m->len + 1 <= entry_room(m->cap) / 2 ? m->cap : m->cap * 2);
    }
}

/* The entry of key, or NULL. */
static VyrMapEntry* lookup(const VyrMap* m, const Key* k) {
    if (m == NULL || m->cap == 0) return NULL;
    uint64_t s = m->slots[find_slot(m, k)];
    return s != 0 ? &m->entries[s - 1] : NULL;
}

/* How a map holds its values: as they are, or as heap boxes it owns, which may hold a
 * String it owns too. */
enum { PLAIN = 0, BOXED = 1, STRING_BOXED = 2 };

/* Frees a value box a map owns, and the String in it for a map of STRING_BOXED values. */
static void free_value(int64_t value, int boxed) {
    if (boxed == STRING_BOXED) rt_string_release((rt_string_t*)(intptr_t)value);
    free((void*)(intptr_t)value);
}

/* boxed: how the map holds its values (PLAIN, BOXED or STRING_BOXED); a boxed value replaced
 * is freed. */
static void insert(VyrMap* m, const Key* k, int64_t value, int boxed) {
    VyrMapEntry* e = lookup(m, k);
    if (e != NULL && boxed && e->value != value) free_value(e->value, boxed);
    if (e == NULL) {
        reserve(m);
        uint64_t slot = find_slot(m, k);
        e = &m->entries[m->used];
        memset(e, 0, sizeof *e);
        e->kind = k->kind;
        e->hash = k->hash;
        e->int_key = k->int_key;
        if (k->kind == KEY_STRING) {
            e->key = rt_xmalloc((size_t)k->len + 1);
            if (k->len > 0) memcpy(e->key, k->bytes, (size_t)k->len);
            e->key[k->len] = '\0';
            e->key_len = k->len;
        }
        m->slots[slot] = ++m->used;
        m->len++;
    }
    e->value = value;
}

/* boxed: as for insert; the value removed is freed. */
static int remove_key(VyrMap* m, const Key* k, int boxed) {
    if (m == NULL || m->cap == 0) return 0;
    uint64_t hole = find_slot(m, k);
    if (m->slots[hole] == 0) return 0;
    VyrMapEntry* e = &m->entries[m->slots[hole] - 1];
    if (boxed) free_value(e->value, boxed);
    e->value = 0;
    free(e->key);
    e->key = NULL;
    e->kind = KEY_REMOVED;
    uint64_t mask = m->cap - 1;
    /* Pull later members of the probe run back into the hole so every key stays reachable
     * from its home slot without passing an empty slot. */
    for (uint64_t i = (hole + 1) & mask; m->slots[i] != 0; i = (i + 1) & mask) {
        uint64_t home = m->entries[m->slots[i] - 1].hash & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m->slots[hole] = m->slots[i];
            hole = i;
        }
    }
    m->slots[hole] = 0;
    m->len--;
    return 1;
}

static VyrOption found(const VyrMapEntry* e) {
    return e != NULL ? rt_option_some_int(e->value) : rt_option_none();
}

VyrMap rt_map_new(void) {
    VyrMap m = {NULL, NULL, 0, 0, 0};
    return m;
}

void rt_map_insert(VyrMap* m, rt_string_t key, int64_t value) {
    Key k = string_key(key);
    insert(m, &k, value, PLAIN);
}

void rt_map_insert_box(VyrMap* m, rt_string_t key, int64_t value) {
    Key k = string_key(key);
    insert(m, &k, value, BOXED);
}

VyrOption rt_map_get(VyrMap* m, rt_string_t key) {
    Key k = string_key(key);
    return found(lookup(m, &k));
}

int rt_map_contains_key(VyrMap* m, rt_string_t key) {
    Key k = string_key(key);
    return lookup(m, &k) != NULL;
}

int rt_map_contains(VyrMap* m, rt_string_t key) {
    return rt_map_contains_key(m, key);
}

int rt_map_remove(VyrMap* m, rt_string_t key) {
    Key k = string_key(key);
    return remove_key(m, &k, PLAIN);
}

int rt_map_remove_box(VyrMap* m, rt_string_t key) {
    Key k = string_key(key);
    return remove_key(m, &k, BOXED);
}

void rt_map_insert_string_box(VyrMap* m, rt_string_t key, int64_t value) {
    Key k = string_key(key);
    insert(m, &k, value, STRING_BOXED);
}

int rt_map_remove_string_box(VyrMap* m, rt_string_t key) {
    Key k = string_key(key);
    return remove_key(m, &k, STRING_BOXED);
}

void rt_map_insert_int(VyrMap* m, int64_t key, int64_t value) {
    Key k = int_key(key);
    insert(m, &k, value, PLAIN);
}

void rt_map_insert_box_int(VyrMap* m, int64_t key, int64_t value) {
    Key k = int_key(key);
    insert(m, &k, value, BOXED);
}

VyrOption rt_map_get_int(VyrMap* m, int64_t key) {
    Key k = int_key(key);
    return found(lookup(m, &k));
}

int rt_map_contains_key_int(VyrMap* m, int64_t key) {
    Key k = int_key(key);
    return lookup(m, &k) != NULL;
}

int rt_map_remove_int(VyrMap* m, int64_t key) {
    Key k = int_key(key);
    return remove_key(m, &k, PLAIN);
}

int rt_map_remove_box_int(VyrMap* m, int64_t key) {
    Key k = int_key(key);
    return remove_key(m, &k, BOXED);
}

void rt_map_insert_string_box_int(VyrMap* m, int64_t key, int64_t value) {
    Key k = int_key(key);
    insert(m, &k, value, STRING_BOXED);
}

int rt_map_remove_string_box_int(VyrMap* m, int64_t key) {
    Key k = int_key(key);
    return remove_key(m, &k, STRING_BOXED);
}

int64_t rt_map_next(const VyrMap* m, int64_t pos) {
    if (m == NULL || pos < 0) return -1;
    for (uint64_t i = (uint64_t)pos; i < m->used; i++) {
        if (m->entries[i].kind != KEY_REMOVED) return (int64_t)i;
    }
    return -1;
}

/* The live entry at pos; a position no walk gave ends the program with a message. */
static const VyrMapEntry* entry_at(const VyrMap* m, int64_t pos) {
    if (m == NULL || pos < 0 || (uint64_t)pos >= m->used || m->entries[pos].kind == KEY_REMOVED)
        rt_panic("map position %lld holds no entry", (long long)pos);
    return &m->entries[pos];
}

rt_string_t rt_map_key_at(const VyrMap* m, int64_t pos) {
    const VyrMapEntry* e = entry_at(m, pos);
    if (e->kind == KEY_STRING) return rt_string_from_bytes(e->key, (size_t)e->key_len);
    char text[24];
    snprintf(text, sizeof text, "%lld", (long long)e->int_key);
    return rt_string_from(text);
}

int64_t rt_map_int_key_at(const VyrMap* m, int64_t pos) {
    const VyrMapEntry* e = entry_at(m, pos);
    return e->kind == KEY_INT ? e->int_key : 0;
}

int64_t rt_map_value_at(const VyrMap* m, int64_t pos) {
    return entry_at(m, pos)->value;
}

/* A heap box of box_size bytes holding what the box at value holds; a String in it is
 * copied when strings is set, so each box owns its text. */
static int64_t copied_box(int64_t value, int64_t box_size, int strings) {
    const void* from = (const void*)(intptr_t)value;
    void* box = rt_xmalloc((size_t)box_size);
    memcpy(box, from, (size_t)box_size);
    if (strings) *(rt_string_t*)box = rt_string_copy(*(const rt_string_t*)from);
    return (int64_t)(intptr_t)box;
}

VyrMap rt_map_clone(VyrMap m, int64_t box_size, int strings) {
    if (m.cap == 0) return rt_map_new();
    VyrMap copy = empty_tables(m.cap, m.len);
    for (uint64_t i = 0; i < m.used; i++) {
        VyrMapEntry e = m.entries[i];
        if (e.kind == KEY_REMOVED) continue;
        if (e.key != NULL) {
            e.key = rt_xmalloc((size_t)e.key_len + 1);
            memcpy(e.key, m.entries[i].key, (size_t)e.key_len + 1);
        }
        if (box_size > 0) e.value = copied_box(e.value, box_size, strings);
        append_entry(&copy, &e);
    }
    return copy;
}

void rt_map_free(VyrMap* m) {
    if (m == NULL) return;
    for (uint64_t i = 0; i < m->used; i++) free(m->entries[i].key);
    free(m->entries);
    free(m->slots);
    *m = rt_map_new();
}

static void free_values(VyrMap* m, int boxed) {
    if (m == NULL) return;
    for (uint64_t i = 0; i < m->used; i++) {
        if (m->entries[i].kind != KEY_REMOVED) free_value(m->entries[i].value, boxed);
    }
    rt_map_free(m);
}

void rt_map_free_boxes(VyrMap* m) {
    free_values(m, BOXED);
}

void rt_map_free_string_boxes(VyrMap* m) {
    free_values(m, STRING_BOXED);
}

void rt_vec_release_maps(VyrVec* v) {
    if (v == NULL) return;
    if (v->data != NULL && v->elem_size == sizeof(VyrMap)) {
        for (uint64_t i = 0; i < v->len; i++) rt_map_free((VyrMap*)v->data + i);
    }
    rt_vec_release(v);
}
