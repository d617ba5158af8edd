/* Freestanding arena, pin port and interrupt record. */
#include "rt_nostd.h"

#include <string.h>

void vyr_embedded_arena_init(VyrEmbeddedArena* arena) {
    if (!arena) return;
    memset(arena->pool, 0, sizeof arena->pool);
    arena->used = 0;
    arena->peak = 0;
}

void* vyr_embedded_arena_alloc(VyrEmbeddedArena* arena, uint64_t size, uint64_t alignment) {
    if (!arena || size == 0) return NULL;
    if (alignment == 0) alignment = 4;
    if ((alignment & (alignment - 1)) != 0) return NULL;
    /* Align the address rather than the offset, so an alignment larger than
     * the pool's own is still honoured. Every step is checked against the
     * space left, so no sum can wrap around. */
    const uint64_t space = VYR_EMBEDDED_ARENA_SIZE - arena->used;
    const uint64_t address = (uint64_t)(uintptr_t)(arena->pool + arena->used);
    const uint64_t padding = (0 - address) & (alignment - 1);
    if (padding > space || size > space - padding) return NULL;
    const uint64_t start = arena->used + padding;
    arena->used = start + size;
    if (arena->used > arena->peak) arena->peak = arena->used;
    return arena->pool + start;
}

void vyr_embedded_arena_reset(VyrEmbeddedArena* arena) {
    if (arena) arena->used = 0;
}

uint64_t vyr_embedded_arena_used(const VyrEmbeddedArena* arena) {
    return arena ? arena->used : 0;
}

void vyr_mmio_write_pin(VyrMmioPort* port, uint8_t pin, bool high) {
    if (!port || pin > 15) return;
    if (high) {
        port->odr |= UINT32_C(1) << pin;
    } else {
        port->odr &= ~(UINT32_C(1) << pin);
    }
}

bool vyr_mmio_read_pin(const VyrMmioPort* port, uint8_t pin) {
    if (!port || pin > 15) return false;
    return (port->idr >> pin) & 1u;
}

void vyr_mmio_toggle_pin(VyrMmioPort* port, uint8_t pin) {
    if (!port || pin > 15) return;
    port->odr ^= UINT32_C(1) << pin;
}

void vyr_isr_init(VyrIsr* isr) {
    if (!isr) return;
    isr->handler = NULL;
    isr->context = 0;
    isr->count = 0;
}

void vyr_isr_trigger_systick(VyrIsr* isr) {
    if (!isr) return;
    isr->count++;
    if (isr->handler) isr->handler(isr);
}
