/*
 * Reads a steady millisecond tick and rounds millisecond spans to whole seconds, halves to even,
 * giving a scan's elapsed time from its start tick.
 */
#include "scan/ScanClock.h"

#include <chrono>

namespace tallowmere {

int64_t SteadyTickMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

int64_t RoundMillisecondsToSeconds(int64_t ms)
{
    // Floor division keeps the remainder in 0..999 for negative values too.
    int64_t seconds = ms / 1000;
    int64_t remainder = ms % 1000;
    if (remainder < 0) {
        seconds -= 1;
        remainder += 1000;
    }
    if (remainder > 500) return seconds + 1;
    // A half rounds up only from an odd floor: 2500 ms gives 2, 3500 ms gives 4.
    if (remainder == 500 && seconds % 2 != 0) return seconds + 1;
    return seconds;
}

int64_t ScanClock::ElapsedSeconds() const
{
    return RoundMillisecondsToSeconds(Now() - scanStartTick);
}

}  // namespace tallowmere
