// A scripted stand-in for the samples' monotonic clock: each reading returns
// the next scripted count (the last one repeats).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fake_clock {
void script(uint64_t frequency, std::vector<uint64_t> readings);
}
