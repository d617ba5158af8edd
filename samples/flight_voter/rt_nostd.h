/* Freestanding services for code without a heap: a fixed 16 KiB arena, a
 * register-mapped pin port and an interrupt record. Every record belongs to
 * the caller; the module keeps no state and never allocates. Every function
 * does nothing (and returns 0, false or NULL) when its record is NULL. */
#ifndef RT_NOSTD_H
#define RT_NOSTD_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VYR_EMBEDDED_ARENA_SIZE 16384

/* A bump arena over its own pool. The pool is 16-byte aligned, so offsets
 * aligned to 16 or less are also aligned addresses. */
typedef struct VyrEmbeddedArena {
    uint8_t pool[VYR_EMBEDDED_ARENA_SIZE] __attribute__((aligned(16)));
    uint64_t used; /* end of the last allocation */
    uint64_t peak; /* highest `used` since init; reset keeps it */
} VyrEmbeddedArena;

/* Five 32-bit registers as a device maps them: bit n of `odr` drives output
 * pin n, bit n of `idr` reads input pin n (n = 0 to 15). */
typedef struct VyrMmioPort {
    volatile uint32_t mode;  /* offset 0: pin directions (unused here) */
    volatile uint32_t type;  /* offset 4: output drivers (unused here) */
    volatile uint32_t speed; /* offset 8: slew rates (unused here) */
    volatile uint32_t odr;   /* offset 12: output data */
    volatile uint32_t idr;   /* offset 16: input data */
} VyrMmioPort;

struct VyrIsr;
/* An interrupt handler receives the record that triggered it. */
typedef void (*VyrIsrHandler)(struct VyrIsr* isr);

typedef struct VyrIsr {
    VyrIsrHandler handler; /* run on each trigger, or NULL */
    uint64_t context;      /* cleared by init, free for the handler's use */
    uint32_t count;        /* triggers so far */
} VyrIsr;

/* Clears the whole pool and sets `used` and `peak` to 0. */
void vyr_embedded_arena_init(VyrEmbeddedArena* arena);

/* Hands out size bytes aligned to `alignment` (0 means 4), or returns NULL
 * and changes nothing when size is 0, the alignment is not a power of two, or
 * the aligned block would pass the pool's end. */
void* vyr_embedded_arena_alloc(VyrEmbeddedArena* arena, uint64_t size, uint64_t alignment);

/* Forgets every allocation (`used` := 0); `peak` and the pool's bytes stay. */
void vyr_embedded_arena_reset(VyrEmbeddedArena* arena);

/* Bytes handed out so far (the end of the last allocation). */
uint64_t vyr_embedded_arena_used(const VyrEmbeddedArena* arena);

/* Drives output pin `pin` high or low; pins above 15 are ignored. */
void vyr_mmio_write_pin(VyrMmioPort* port, uint8_t pin, bool high);

/* The level of input pin `pin` (false for pins above 15). */
bool vyr_mmio_read_pin(const VyrMmioPort* port, uint8_t pin);

/* Inverts output pin `pin`; pins above 15 are ignored. */
void vyr_mmio_toggle_pin(VyrMmioPort* port, uint8_t pin);

/* Clears the handler, the context and the count. */
void vyr_isr_init(VyrIsr* isr);

/* Counts one trigger, then runs the handler (if any) with the record, so the
 * handler sees the new count. */
void vyr_isr_trigger_systick(VyrIsr* isr);

#ifdef __cplusplus
}
#endif

#endif /* RT_NOSTD_H */
