/* Bump allocator over a chain of blocks. */
#include "rt_arena.h"

#include <stdlib.h>

#include "rt_panic.h"

static ArenaBlock* block_new(size_t size) {
    ArenaBlock* b = rt_xmalloc(sizeof(ArenaBlock));
    b->data = rt_xmalloc(size);
    b->used = 0;
    b->next = NULL;
    return b;
}

Arena* arena_create(void) {
    Arena* a = rt_xmalloc(sizeof(Arena));
    a->head = a->current = block_new(ARENA_BLOCK_SIZE);
    return a;
}

/* Appends a block of the given size to the chain and makes it current. */
static void chain_block(Arena* arena, size_t size) {
    ArenaBlock* b = block_new(size);
    arena->current->next = b;
    arena->current = b;
}

void* arena_alloc(Arena* arena, size_t size) {
    if (size > ARENA_BLOCK_SIZE) {
        /* Oversized requests get a block of their own, sized to fit; it is full at once, so
         * the next request starts a fresh standard block. */
        chain_block(arena, size);
        arena->current->used = size;
        return arena->current->data;
    }
    ArenaBlock* b = arena->current;
    /* used never exceeds the block size here, so the subtraction cannot wrap. */
    if (b->used > ARENA_BLOCK_SIZE || size > ARENA_BLOCK_SIZE - b->used) {
        chain_block(arena, ARENA_BLOCK_SIZE);
        b = arena->current;
    }
    void* p = b->data + b->used;
    b->used += size;
    return p;
}

void arena_destroy(Arena* arena) {
    if (arena == NULL) return;
    ArenaBlock* b = arena->head;
    while (b != NULL) {
        ArenaBlock* next = b->next;
        free(b->data);
        free(b);
        b = next;
    }
    free(arena);
}
