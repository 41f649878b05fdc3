#pragma once
// Millisecond ticks of a scan. The tick source can be replaced so tests control time.

#include <cstdint>
#include <functional>

namespace tallowmere {

int64_t SteadyTickMs();

struct ScanClock {
    std::function<int64_t()> tick = SteadyTickMs;
    int64_t scanStartTick = 0;  // moved forward by the time a stop prompt stays open

    int64_t Now() const { return tick(); }
    void Start() { scanStartTick = tick(); }
    // Whole seconds since the start, halves rounded to the even neighbour.
    int64_t ElapsedSeconds() const;
};

// Milliseconds to whole seconds, halves to the even neighbour.
int64_t RoundMillisecondsToSeconds(int64_t ms);

}  // namespace tallowmere
