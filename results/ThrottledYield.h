#pragma once
// A yield point that a loop may reach as often as it likes: the host processes the window's
// events at most once per interval, so the window stays responsive and the loop does not pay.

#include <chrono>

#include "results/FileCommandHost.h"

namespace tallowmere {

class ThrottledYield {
public:
    using Clock = std::chrono::steady_clock;

    explicit ThrottledYield(FileCommandHost& host, Clock::duration interval = std::chrono::milliseconds(15))
        : host_(host), interval_(interval), last_(Clock::now())
    {
    }

    void operator()()
    {
        const Clock::time_point now = Clock::now();
        if (now - last_ < interval_) return;
        host_.Yield();
        last_ = Clock::now();
    }

private:
    FileCommandHost& host_;
    Clock::duration interval_;
    Clock::time_point last_;
};

}  // namespace tallowmere
