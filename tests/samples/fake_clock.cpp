// Replaces the samples' platform layer in the module tests, so timed
// results can be checked against known clock readings.
#include "fake_clock.h"

#include "sample_platform.h"

namespace {
uint64_t g_frequency = 1000000000u;
std::vector<uint64_t> g_readings;
size_t g_next = 0;
}  // namespace

void fake_clock::script(uint64_t frequency, std::vector<uint64_t> readings) {
    g_frequency = frequency;
    g_readings = std::move(readings);
    g_next = 0;
}

extern "C" uint64_t sample_clock_frequency(void) {
    return g_frequency;
}

extern "C" uint64_t sample_clock_ticks(void) {
    if (g_readings.empty()) return 0;
    const uint64_t value = g_readings[g_next < g_readings.size() ? g_next : g_readings.size() - 1];
    g_next++;
    return value;
}

extern "C" double sample_clock_ms(void) {
    return static_cast<double>(sample_clock_ticks()) * 1000.0 / static_cast<double>(g_frequency);
}

extern "C" void sample_console_utf8(void) {}
