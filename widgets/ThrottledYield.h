#pragma once
// Lets the window process its events from inside a long loop, at most every ~15 ms: the loop
// may reach its yield point after every row and does not pay for it.

#include <QCoreApplication>
#include <chrono>

namespace tallowmere {

class ThrottledYield {
public:
    void operator()()
    {
        const auto now = Clock::now();
        if (now - last_ < kInterval) return;
        QCoreApplication::processEvents();
        last_ = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kInterval = std::chrono::milliseconds(15);
    Clock::time_point last_ = Clock::now();
};

}  // namespace tallowmere
