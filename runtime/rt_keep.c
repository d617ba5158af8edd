/* The process-wide list of records kept until exit (rt_keep.h). */
#include "rt_keep.h"

#include "rt_panic.h"

typedef struct Kept {
    struct Kept* next;
    void* record;
} Kept;

/* Pushed onto by compare-and-swap, never popped, so any thread may add. */
static Kept* kept_head;
static size_t kept_total;

void* rt_keep_until_exit(void* record) {
    if (record == NULL) return NULL;
    Kept* node = (Kept*)rt_xmalloc(sizeof *node);
    node->record = record;
    node->next = __atomic_load_n(&kept_head, __ATOMIC_RELAXED);
    while (!__atomic_compare_exchange_n(&kept_head, &node->next, node, 1, __ATOMIC_RELEASE,
                                        __ATOMIC_RELAXED)) {
    }
    __atomic_add_fetch(&kept_total, 1, __ATOMIC_RELAXED);
    return record;
}

size_t rt_kept_count(void) {
    return __atomic_load_n(&kept_total, __ATOMIC_RELAXED);
}
