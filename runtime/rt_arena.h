/* Arenas: bump allocation from a chain of 4096-byte blocks, released all at once.
 *
 * Generated code opens an arena at the start of every top-level function and
 * destroys it before returning; C code written against the runtime allocates
 * from it with arena_alloc. Allocations are packed without rounding: only the
 * first allocation of a block has malloc's alignment.
 */
#ifndef VYR_RT_ARENA_H
#define VYR_RT_ARENA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ARENA_BLOCK_SIZE 4096

typedef struct ArenaBlock {
    uint8_t* data;           /* ARENA_BLOCK_SIZE bytes, or more for a block of its own */
    uint64_t used;           /* bytes handed out from data */
    struct ArenaBlock* next; /* following block, NULL at the end of the chain */
} ArenaBlock;

typedef struct {
    ArenaBlock* head;    /* first block of the chain */
    ArenaBlock* current; /* block allocations are taken from; always the last one */
} Arena;

/* A new arena with one empty block; aborts on exhausted memory. Free with arena_destroy. */
Arena* arena_create(void);

/* size bytes valid until the arena is destroyed. A request that does not fit in the rest of
 * the current block starts a new block; a request larger than a block gets a block of
 * exactly its size. Aborts on exhausted memory or a size that cannot be allocated. */
void* arena_alloc(Arena* arena, size_t size);

/* Frees every block and the arena; every pointer it handed out becomes invalid. NULL is
 * ignored. */
void arena_destroy(Arena* arena);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_ARENA_H */
