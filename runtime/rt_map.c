/* Open-addressing hash map with linear probing and backward-shift deletion, so lookups
 * never meet tombstones. The table is kept at most three quarters full. */
#include "rt_map.h"

#include <stdlib.h>
#include <string.h>

#include "rt_panic.h"

struct VyrMapSlot {
    char* key; /* owned copy of the key bytes, NULL for an empty slot */
    uint64_t key_len;
    uint64_t hash;
    int64_t value;
};

enum { MAP_FIRST_CAP = 16 };

static uint64_t key_length(rt_string_t key) {
    return (key.data != NULL && key.length > 0) ? (uint64_t)key.length : 0;
}

/* FNV-1a over the key bytes. */
static uint64_t hash_bytes(const char* bytes, uint64_t len) {
    uint64_t h = 1469598103934665603ULL;
    for (uint64_t i = 0; i < len; i++) {
        h ^= (unsigned char)bytes[i];
        h *= 1099511628211ULL;
    }
    return h;
}

/* Index of the slot holding key, or of the empty slot where it would go. Requires cap > 0. */
static uint64_t find_slot(const VyrMap* m, const char* key, uint64_t len, uint64_t hash) {
    uint64_t mask = m->cap - 1;
    uint64_t i = hash & mask;
    for (;;) {
        const VyrMapSlot* s = &m->slots[i];
        if (s->key == NULL) return i;
        /* A key with NULL text is the empty key; memcmp must not see its NULL pointer. */
        if (s->hash == hash && s->key_len == len &&
            (len == 0 || memcmp(s->key, key, (size_t)len) == 0))
            return i;
        i = (i + 1) & mask;
    }
}

static void resize(VyrMap* m, uint64_t cap) {
    if (cap > SIZE_MAX / sizeof(VyrMapSlot))
        rt_panic("map of %llu slots is too large", (unsigned long long)cap);
    VyrMap grown = {rt_xcalloc((size_t)cap, sizeof(VyrMapSlot)), cap, m->len};
    for (uint64_t i = 0; i < m->cap; i++) {
        VyrMapSlot* s = &m->slots[i];
        if (s->key != NULL) grown.slots[find_slot(&grown, s->key, s->key_len, s->hash)] = *s;
    }
    free(m->slots);
    *m = grown;
}

VyrMap rt_map_new(void) {
    VyrMap m = {NULL, 0, 0};
    return m;
}

void rt_map_insert(VyrMap* m, rt_string_t key, int64_t value) {
    uint64_t len = key_length(key);
    uint64_t hash = hash_bytes(key.data, len);
    if (m->cap == 0)
        resize(m, MAP_FIRST_CAP);
    else if ((m->len + 1) * 4 > m->cap * 3)
        resize(m, m->cap * 2);
    VyrMapSlot* s = &m->slots[find_slot(m, key.data, len, hash)];
    if (s->key == NULL) {
        s->key = rt_xmalloc((size_t)len + 1);
        if (len > 0) memcpy(s->key, key.data, (size_t)len);
        s->key[len] = '\0';
        s->key_len = len;
        s->hash = hash;
        m->len++;
    }
    s->value = value;
}

/* The slot holding key, or NULL. */
static VyrMapSlot* lookup(VyrMap* m, rt_string_t key) {
    if (m == NULL || m->cap == 0) return NULL;
    uint64_t len = key_length(key);
    VyrMapSlot* s = &m->slots[find_slot(m, key.data, len, hash_bytes(key.data, len))];
    return s->key != NULL ? s : NULL;
}

VyrOption rt_map_get(VyrMap* m, rt_string_t key) {
    VyrMapSlot* s = lookup(m, key);
    return s != NULL ? rt_option_some_int(s->value) : rt_option_none();
}

int rt_map_contains_key(VyrMap* m, rt_string_t key) {
    return lookup(m, key) != NULL;
}

int rt_map_contains(VyrMap* m, rt_string_t key) {
    return rt_map_contains_key(m, key);
}

int rt_map_remove(VyrMap* m, rt_string_t key) {
    VyrMapSlot* s = lookup(m, key);
    if (s == NULL) return 0;
    free(s->key);
    uint64_t mask = m->cap - 1;
    uint64_t hole = (uint64_t)(s - m->slots);
    /* Pull later members of the probe run back into the hole so every key stays reachable
     * from its home slot without passing an empty slot. */
    for (uint64_t i = (hole + 1) & mask; m->slots[i].key != NULL; i = (i + 1) & mask) {
        uint64_t home = m->slots[i].hash & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m->slots[hole] = m->slots[i];
            hole = i;
        }
    }
    memset(&m->slots[hole], 0, sizeof(VyrMapSlot));
    m->len--;
    return 1;
}

void rt_map_free(VyrMap* m) {
    if (m == NULL) return;
    for (uint64_t i = 0; i < m->cap; i++) free(m->slots[i].key);
    free(m->slots);
    *m = rt_map_new();
}
