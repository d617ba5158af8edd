// The simulated compute layer: names cut to their fields, default local
// sizes, the vector addition over steps of eight and a tail, and the timing
// figures derived from the clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_clock.h"
#include "rt_vk.h"

namespace {

// Runs the compute layer on small buffers and compares each outcome with a value worked out in the
// test. The addition tests fill three buffers, script a pair of clock readings, dispatch, then
// read the sums through out() or the figures from the returned stats. A refused dispatch is
// recognised by all-zero stats. Each Buffers object owns its three allocations until its
// destructor frees them, so hand it on by reference.
struct Buffers {
    rt_vk_buffer_t a, b, c;
    // Sizes are in floats, four bytes each, and c_floats of 0 gives the output the inputs' length.
    // The inputs have different slopes, so a shifted element changes the sum: element 2 is 3 + 98
    // = 101, element 3 is 4.5 + 97 = 101.5. These values are exact in a float, which lets the
    // tests compare with EXPECT_EQ.
    explicit Buffers(uint64_t floats, uint64_t c_floats = 0) {
        a = rt_vk_create_buffer(floats * 4, 1, true);
        b = rt_vk_create_buffer(floats * 4, 1, true);
        c = rt_vk_create_buffer((c_floats ? c_floats : floats) * 4, 1, true);
        for (uint64_t i = 0; i < floats; i++) {
            static_cast<float*>(a.data)[i] = static_cast<float>(i) * 1.5f;
            static_cast<float*>(b.data)[i] = 100.0f - static_cast<float>(i);
        }
    }
    ~Buffers() {
        rt_vk_free_buffer(&a);
        rt_vk_free_buffer(&b);
        rt_vk_free_buffer(&c);
    }
    float out(uint64_t i) const { return static_cast<const float*>(c.data)[i]; }
};

void expect_zero_stats(const rt_vk_dispatch_stats_t& s) {
    EXPECT_EQ(s.ms, 0.0);
    EXPECT_EQ(s.gb_per_s, 0.0);
    EXPECT_EQ(s.elements, 0u);
    EXPECT_EQ(s.gflops, 0.0);
}

}  // namespace

TEST(GpuLayer, NamesDefaultAndAreCutToTheirFields) {
    EXPECT_STREQ(rt_vk_create_instance(nullptr).app_name, "VyrApp");
    const std::string long_name(100, 'x');
    EXPECT_EQ(std::string(rt_vk_create_instance(long_name.c_str()).app_name),
              long_name.substr(0, 63));
    EXPECT_EQ(rt_vk_create_instance("App").api_version, 0x403000u);

    // A null name and a zero size each select that argument's own default, giving 256 x 1 x 1.
    const rt_vk_pipeline_t defaults = rt_vk_create_compute_pipeline(nullptr, 0, 0, 0);
    EXPECT_STREQ(defaults.shader, "main_compute.spv");
    EXPECT_EQ(defaults.local_size[0], 256u);
    EXPECT_EQ(defaults.local_size[1], 1u);
    EXPECT_EQ(defaults.local_size[2], 1u);
    const rt_vk_pipeline_t given = rt_vk_create_compute_pipeline(long_name.c_str(), 8, 4, 2);
    EXPECT_EQ(std::string(given.shader), long_name.substr(0, 63));
    EXPECT_EQ(given.local_size[0], 8u);
    EXPECT_EQ(given.local_size[2], 2u);
}

TEST(GpuLayer, BuffersAreZeroedAndFreedOnce) {
    rt_vk_buffer_t buffer = rt_vk_create_buffer(64, 3, false);
    ASSERT_NE(buffer.data, nullptr);
    // The address is a fixed base plus the host pointer, so it must be checked before the free
    // clears data.
    EXPECT_EQ(buffer.device_address,
              UINT64_C(0x7FFF00000000) + reinterpret_cast<uintptr_t>(buffer.data));
    const unsigned char zeros[64] = {};
    EXPECT_EQ(std::memcmp(buffer.data, zeros, sizeof zeros), 0);
    rt_vk_free_buffer(&buffer);
    EXPECT_EQ(buffer.data, nullptr);
    rt_vk_free_buffer(&buffer);  // already freed: nothing
    rt_vk_free_buffer(nullptr);
}

TEST(GpuLayer, AddsStepsOfEightAndTheTail) {
    // The lengths cover a tail alone (1, 7), whole steps alone (8, 16) and both together: 13 is 8
    // + 5, 17 is 16 + 1.
    for (uint64_t n : {1u, 7u, 8u, 13u, 16u, 17u}) {
        Buffers buffers(n);
        fake_clock::script(1000, {0, 5});
        const rt_vk_dispatch_stats_t stats =
            rt_vk_dispatch_vector_add(&buffers.a, &buffers.b, &buffers.c, n);
        EXPECT_EQ(stats.elements, n);
        for (uint64_t i = 0; i < n; i++) {
            EXPECT_EQ(buffers.out(i),
                      static_cast<float>(i) * 1.5f + (100.0f - static_cast<float>(i)))
                << "n=" << n << " i=" << i;
        }
    }
}

TEST(GpuLayer, FiguresComeFromTheClock) {
    Buffers buffers(13);
    // 2 ms at a 1 kHz counter: 13 elements of 12 bytes in 0.002 s.
    fake_clock::script(1000, {10, 12});
    rt_vk_dispatch_stats_t s = rt_vk_dispatch_vector_add(&buffers.a, &buffers.b, &buffers.c, 13);
    EXPECT_DOUBLE_EQ(s.ms, 2.0);
    // Each element moves 12 bytes, two floats read and one written. The byte rate divides by 2^30,
    // while gflops counts one addition per element and divides by 10^9.
    EXPECT_DOUBLE_EQ(s.gb_per_s, (12.0 * 13 / 1073741824.0) / 0.002);
    EXPECT_DOUBLE_EQ(s.gflops, (13 / 1e9) / 0.002);

    // Within 0.1 microseconds of counter time the figure is 0.001 ms.
    const struct {
        uint64_t frequency, start, end;
        double ms;
    } cases[] = {
        {1000000000u, 100, 100, 0.001},  // no time at all
        {1000000000u, 100, 200, 0.001},  // exactly 0.1 us
        {1000000000u, 100, 201, 0.000101},
        {10000000u, 0, 1, 0.001},  // one tick of a 10 MHz counter is 0.1 us
    };
    for (const auto& c : cases) {
        // 101 ticks at 1 GHz are 0.000101 ms, just past the limit, so the real figure returns and
        // is smaller than the substitute 0.001.
        fake_clock::script(c.frequency, {c.start, c.end});
        s = rt_vk_dispatch_vector_add(&buffers.a, &buffers.b, &buffers.c, 13);
        EXPECT_NEAR(s.ms, c.ms, 1e-12) << c.start << ".." << c.end << " at " << c.frequency;
        // Holds even for equal readings, because the substituted time keeps the divisor above
        // zero.
        EXPECT_GT(s.gflops, 0.0);
    }
}

TEST(GpuLayer, RefusesMissingOrShortBuffersAndTouchesNothing) {
    Buffers buffers(16);
    Buffers short_output(16, 8);
    // Its 64 bytes would have held 16 floats; after the free only the null data pointer can cause
    // the refusal.
    rt_vk_buffer_t freed = rt_vk_create_buffer(64, 1, true);
    rt_vk_free_buffer(&freed);
    const float before = buffers.out(0);

    expect_zero_stats(rt_vk_dispatch_vector_add(&buffers.a, &buffers.b, &buffers.c, 0));
    expect_zero_stats(rt_vk_dispatch_vector_add(nullptr, &buffers.b, &buffers.c, 16));
    expect_zero_stats(rt_vk_dispatch_vector_add(&buffers.a, nullptr, &buffers.c, 16));
    expect_zero_stats(rt_vk_dispatch_vector_add(&buffers.a, &buffers.b, nullptr, 16));
    expect_zero_stats(rt_vk_dispatch_vector_add(&buffers.a, &buffers.b, &freed, 16));
    EXPECT_EQ(buffers.out(0), before);

    // An output buffer of 8 floats cannot take 16 results.
    expect_zero_stats(
        rt_vk_dispatch_vector_add(&short_output.a, &short_output.b, &short_output.c, 16));
    // Not even the eight sums that would fit are written; element 0 would otherwise be 100.
    EXPECT_EQ(short_output.out(0), 0.0f);
    // Rounding this count up to whole steps by adding 7 would wrap to 6, so the length check must
    // not depend on such a sum.
    expect_zero_stats(rt_vk_dispatch_vector_add(&buffers.a, &buffers.b, &buffers.c, UINT64_MAX));
}
