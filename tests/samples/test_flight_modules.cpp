// The freestanding arena, pin port and interrupt record, and the voter,
// control step and watchdog of the flight sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "rt_nostd.h"
#include "rt_realtime_safety.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Offset of p in the arena's pool.
uint64_t offset(const VyrEmbeddedArena& arena, const void* p) {
    return static_cast<uint64_t>(static_cast<const uint8_t*>(p) - arena.pool);
}

}  // namespace

TEST(EmbeddedArena, AllocatesAlignedBlocksInsideThePool) {
    static VyrEmbeddedArena arena;
    vyr_embedded_arena_init(&arena);
    // Each row: size, alignment, expected start offset (-1: refused), used after.
    const struct {
        uint64_t size, alignment;
        int64_t start;
        uint64_t used;
    } steps[] = {
        {3, 0, 0, 3},             // alignment 0 means 4
        {1, 0, 4, 5},             // so the next block starts at byte 4
        {0, 4, -1, 5},            // size 0 is refused
        {8, 3, -1, 5},            // 3 is not a power of two
        {8, 12, -1, 5},           // neither is 12
        {1, 1, 5, 6},             // alignment 1 packs
        {2, 16, 16, 18},          // larger alignments round up
        {16384, 4, -1, 18},       // does not fit
        {UINT64_MAX, 4, -1, 18},  // a size that would wrap around
        {UINT64_MAX - 10, 1, -1, 18},
        {8, UINT64_C(1) << 63, -1, 18},  // an alignment the pool cannot meet
        {16384 - 20, 4, 20, 16384},      // ends exactly at the pool's end
        {1, 1, -1, 16384},               // nothing left
    };
    for (const auto& s : steps) {
        void* p = vyr_embedded_arena_alloc(&arena, s.size, s.alignment);
        if (s.start < 0) {
            EXPECT_EQ(p, nullptr) << "size " << s.size << " alignment " << s.alignment;
        } else {
            ASSERT_NE(p, nullptr) << "size " << s.size << " alignment " << s.alignment;
            EXPECT_EQ(offset(arena, p), static_cast<uint64_t>(s.start));
            const uint64_t align = s.alignment ? s.alignment : 4;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        }
        EXPECT_EQ(vyr_embedded_arena_used(&arena), s.used) << "size " << s.size;
    }
    EXPECT_EQ(arena.peak, 16384u);
}

TEST(EmbeddedArena, ResetKeepsPeakAndInitClearsIt) {
    static VyrEmbeddedArena arena;
    vyr_embedded_arena_init(&arena);
    uint8_t* p = static_cast<uint8_t*>(vyr_embedded_arena_alloc(&arena, 256, 4));
    ASSERT_NE(p, nullptr);
    p[0] = 0xAB;
    vyr_embedded_arena_reset(&arena);
    EXPECT_EQ(vyr_embedded_arena_used(&arena), 0u);
    EXPECT_EQ(arena.peak, 256u);
    EXPECT_EQ(arena.pool[0], 0xAB);  // reset leaves the bytes
    EXPECT_EQ(vyr_embedded_arena_alloc(&arena, 16, 4), arena.pool);
    vyr_embedded_arena_init(&arena);
    EXPECT_EQ(arena.peak, 0u);
    EXPECT_EQ(arena.pool[0], 0);

    EXPECT_EQ(vyr_embedded_arena_alloc(nullptr, 16, 4), nullptr);
    EXPECT_EQ(vyr_embedded_arena_used(nullptr), 0u);
    vyr_embedded_arena_init(nullptr);
    vyr_embedded_arena_reset(nullptr);
}

TEST(PinPort, DrivesOutputsReadsInputsAndIgnoresHighPins) {
    VyrMmioPort port = {0, 0, 0, 0, 0};
    vyr_mmio_write_pin(&port, 13, true);
    EXPECT_EQ(port.odr, 0x2000u);
    EXPECT_FALSE(vyr_mmio_read_pin(&port, 13));  // outputs do not show on the input register
    port.idr = 0x2000u;
    EXPECT_TRUE(vyr_mmio_read_pin(&port, 13));
    vyr_mmio_write_pin(&port, 0, true);
    vyr_mmio_write_pin(&port, 13, false);
    EXPECT_EQ(port.odr, 0x1u);
    vyr_mmio_toggle_pin(&port, 15);
    vyr_mmio_toggle_pin(&port, 0);
    EXPECT_EQ(port.odr, 0x8000u);

    for (uint8_t pin : {16, 31, 32, 255}) {
        vyr_mmio_write_pin(&port, pin, true);
        vyr_mmio_toggle_pin(&port, pin);
        port.idr = 0xFFFFFFFFu;
        EXPECT_FALSE(vyr_mmio_read_pin(&port, pin)) << int(pin);
    }
    EXPECT_EQ(port.odr, 0x8000u);
    EXPECT_EQ(port.mode + port.type + port.speed, 0u);
    EXPECT_FALSE(vyr_mmio_read_pin(nullptr, 1));
}

namespace {
uint32_t g_seen_count;
void record_count(VyrIsr* isr) {
    g_seen_count = isr->count;
}
}  // namespace

TEST(InterruptRecord, CountsBeforeTheHandlerRuns) {
    VyrIsr isr;
    vyr_isr_init(&isr);
    vyr_isr_trigger_systick(&isr);  // no handler: only counts
    EXPECT_EQ(isr.count, 1u);
    isr.handler = record_count;
    vyr_isr_trigger_systick(&isr);
    EXPECT_EQ(g_seen_count, 2u);
    vyr_isr_init(&isr);
    EXPECT_EQ(isr.handler, nullptr);
    EXPECT_EQ(isr.count, 0u);
    vyr_isr_trigger_systick(nullptr);
}

TEST(Voter, TriesThePairsInOrder) {
    const struct {
        float a, b, c, tolerance;
        float value;
        uint8_t fault;
        int32_t channel;
    } cases[] = {
        {1.0f, 1.05f, 5.0f, 0.1f, 1.025f, 1, 3},
        {1.0f, 5.0f, 1.02f, 0.1f, 1.01f, 1, 2},
        {5.0f, 1.0f, 1.02f, 0.1f, 1.01f, 1, 1},
        {1.0f, 2.0f, 3.0f, 0.1f, 2.0f, 1, -1},
        {3.0f, 1.0f, 2.0f, 0.1f, 2.0f, 1, -1},
        {2.0f, 2.0f, 2.0f, 0.1f, 2.0f, 0, 0},
        {1.0f, 1.05f, 1.12f, 0.1f, 1.025f, 0, 0},  // C agrees with B only: no fault
        {1.0f, 1.25f, 5.0f, 0.25f, 1.125f, 1, 3},  // a difference equal to the tolerance agrees
        {5.24f, 5.25f, 89.7f, 0.1f, (5.24f + 5.25f) * 0.5f, 1, 3},
    };
    for (const auto& c : cases) {
        const VyrVoteResult r = vyr_tmr_vote_float(c.a, c.b, c.c, c.tolerance);
        EXPECT_FLOAT_EQ(r.value, c.value) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(r.fault, c.fault) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(r.channel, c.channel) << c.a << " " << c.b << " " << c.c;
    }
}

TEST(Voter, NanReadingsAreFaultyAndNeverVoted) {
    const struct {
        float a, b, c;
        float value;  // NaN: the value must be NaN
        int32_t channel;
    } cases[] = {
        {1.0f, 1.0f, kNaN, 1.0f, 3},  // a NaN third channel is reported
        {1.0f, kNaN, 1.0f, 1.0f, 2},
        {kNaN, 1.0f, 1.0f, 1.0f, 1},
        {kNaN, 1.0f, 3.0f, 2.0f, -1},  // no majority: median of the numbers
        {kNaN, kNaN, 4.0f, 4.0f, -1},
        {1.0f, kInf, 9.0f, 9.0f, -1},  // an infinity takes part in the median
        {kNaN, kNaN, kNaN, kNaN, -1},
    };
    for (const auto& c : cases) {
        const VyrVoteResult r = vyr_tmr_vote_float(c.a, c.b, c.c, 0.1f);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(r.value));
        } else {
            EXPECT_FLOAT_EQ(r.value, c.value) << c.a << " " << c.b << " " << c.c;
        }
        EXPECT_EQ(r.fault, 1u) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(r.channel, c.channel) << c.a << " " << c.b << " " << c.c;
    }
}

TEST(FlightLoop, StepsClampsAndHoldsOnBadMeasurements) {
    VyrAvionicsLoop loop;
    vyr_avionics_loop_init(&loop, 10.0f);
    EXPECT_EQ(loop.budget_cycles, 50000u);
    EXPECT_EQ(loop.measured_cycles, 0u);
    vyr_avionics_step_critical(&loop, 5.245f, 2.5f, 0.8f);
    EXPECT_NEAR(loop.command, 7.6915f, 1e-4f);
    EXPECT_EQ(loop.previous, 5.245f);
    EXPECT_EQ(loop.measured_cycles, 1240u);

    // Raw outputs of 45 and -45 (previous 0, kd 0) are clamped to the limits.
    const struct {
        float measured, kp;
        float command;
    } clamps[] = {{10.0f - 4.5f, 10.0f, 30.0f}, {10.0f + 4.5f, 10.0f, -30.0f}, {10.0f, 1.0f, 0.0f}};
    for (const auto& c : clamps) {
        vyr_avionics_loop_init(&loop, 10.0f);
        vyr_avionics_step_critical(&loop, c.measured, c.kp, 0.0f);
        EXPECT_EQ(loop.command, c.command) << c.measured;
    }

    // A measurement that is not a finite number, or a NaN gain, keeps the
    // last command and the last valid measurement.
    const struct {
        float measured, kp;
    } bad[] = {{kNaN, 2.5f}, {kInf, 2.5f}, {-kInf, 2.5f}, {5.0f, kNaN}};
    for (const auto& b : bad) {
        vyr_avionics_loop_init(&loop, 10.0f);
        vyr_avionics_step_critical(&loop, 6.0f, 2.5f, 0.8f);
        const float command = loop.command;
        vyr_avionics_step_critical(&loop, b.measured, b.kp, 0.8f);
        EXPECT_EQ(loop.command, command) << b.measured << " " << b.kp;
        EXPECT_EQ(loop.previous, 6.0f) << b.measured << " " << b.kp;
        vyr_avionics_step_critical(&loop, 6.0f, 2.5f, 0.8f);
        EXPECT_FALSE(std::isnan(loop.command));
    }
    vyr_avionics_step_critical(nullptr, 1.0f, 1.0f, 1.0f);
}

TEST(Watchdog, ExpiresAtTheTimeoutAndLatchesFailsafe) {
    VyrWatchdog wdt;
    vyr_wdt_init(&wdt, 0);
    EXPECT_EQ(wdt.timeout, 5u);

    vyr_wdt_init(&wdt, 3);
    // Expected (ticks, expired, failsafe) after each action.
    enum Action { Tick, Feed, Init };
    const struct {
        Action action;
        uint32_t ticks;
        uint8_t expired, failsafe;
    } steps[] = {
        {Tick, 1, 0, 0}, {Tick, 2, 0, 0}, {Feed, 0, 0, 0},  // fed in time
        {Tick, 1, 0, 0}, {Tick, 2, 0, 0}, {Tick, 3, 1, 1},  // the third tick expires
        {Tick, 4, 1, 1}, {Feed, 0, 0, 1},                   // a feed keeps the failsafe
        {Tick, 1, 0, 1}, {Init, 0, 0, 0},                   // only init clears it
    };
    for (const auto& s : steps) {
        if (s.action == Tick) vyr_wdt_tick(&wdt);
        if (s.action == Feed) vyr_wdt_feed(&wdt);
        if (s.action == Init) vyr_wdt_init(&wdt, 3);
        EXPECT_EQ(wdt.ticks, s.ticks);
        EXPECT_EQ(wdt.expired, s.expired);
        EXPECT_EQ(wdt.failsafe, s.failsafe);
    }

    wdt.ticks = UINT32_MAX;  // an unfed watchdog does not count from 0 again
    vyr_wdt_tick(&wdt);
    EXPECT_EQ(wdt.ticks, UINT32_MAX);
    EXPECT_EQ(wdt.expired, 1u);
    vyr_wdt_tick(nullptr);
}
