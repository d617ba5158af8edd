// Arenas: packing inside a block, the start of a new block, and oversized requests.
#include <gtest/gtest.h>

#include <cstring>

#include "rt_arena.h"

namespace {

int block_count(const Arena* a) {
    int n = 0;
    for (const ArenaBlock* b = a->head; b != nullptr; b = b->next) n++;
    return n;
}

TEST(RtArena, NewArenaHasOneEmptyBlock) {
    Arena* a = arena_create();
    EXPECT_EQ(a->head, a->current);
    EXPECT_EQ(a->head->used, 0u);
    EXPECT_EQ(a->head->next, nullptr);
    arena_destroy(a);
}

// Each case is a run of requests; the expected block count after it and whether the last
// request started its block.
TEST(RtArena, BlockRules) {
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        int blocks;
        bool last_starts_block;
    } cases[] = {
        {"two halves fill one block", {2048, 2048}, 1, false},
        {"a byte past a full block", {2048, 2048, 1}, 2, true},
        {"rest of a block is abandoned", {4000, 100}, 2, true},
        {"exact fit", {4096}, 1, true},
        {"zero bytes take nothing", {10, 0}, 1, false},
        {"oversized gets its own block", {10, 10000}, 2, true},
        {"after an oversized block a fresh one", {10000, 1}, 3, true},
    };
    for (const Case& c : cases) {
        Arena* a = arena_create();
        uint8_t* last = nullptr;
        for (size_t size : c.sizes) last = (uint8_t*)arena_alloc(a, size);
        EXPECT_EQ(block_count(a), c.blocks) << c.name;
        EXPECT_EQ(last == a->current->data, c.last_starts_block) << c.name;
        arena_destroy(a);
    }
}

TEST(RtArena, PackedAndZeroSizedRequests) {
    Arena* a = arena_create();
    uint8_t* p = (uint8_t*)arena_alloc(a, 3);
    uint8_t* q = (uint8_t*)arena_alloc(a, 5);
    EXPECT_EQ(q, p + 3);
    void* z1 = arena_alloc(a, 0);
    void* z2 = arena_alloc(a, 0);
    EXPECT_EQ(z1, z2);
    EXPECT_EQ(z1, q + 5);
    arena_destroy(a);
}

// Every byte of a request larger than a block is usable: under AddressSanitizer a short
// block would be reported here.
TEST(RtArena, TenThousandBytesAreAllUsable) {
    Arena* a = arena_create();
    uint8_t* small = (uint8_t*)arena_alloc(a, 16);
    uint8_t* big = (uint8_t*)arena_alloc(a, 10000);
    std::memset(big, 0xAB, 10000);
    std::memset(small, 0x11, 16);
    EXPECT_EQ(big[9999], 0xAB);
    EXPECT_EQ(small[15], 0x11);
    uint8_t* after = (uint8_t*)arena_alloc(a, 4096);
    std::memset(after, 0, 4096);
    EXPECT_EQ(big[0], 0xAB);
    arena_destroy(a);
    arena_destroy(nullptr);
}

}  // namespace
