#pragma once
// A yield point that a long loop may reach as often as it likes (after every row or file): the
// window processes its events at most once per interval, so it stays responsive and the loop
// does not pay for it.

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <utility>

namespace tallowmere {

class ThrottledYield {
public:
    using Clock = std::chrono::steady_clock;

    // processEvents: what processing the window's events means here (the event loop by default).
    explicit ThrottledYield(std::function<void()> processEvents = [] { QCoreApplication::processEvents(); },
                            Clock::duration interval = std::chrono::milliseconds(15))
        : processEvents_(std::move(processEvents)), interval_(interval)
    {
    }

    void operator()()
    {
        const Clock::time_point now = Clock::now();
        if (now - last_ < interval_) return;
        processEvents_();
        last_ = Clock::now();
    }

private:
    std::function<void()> processEvents_;
    Clock::duration interval_;
    Clock::time_point last_ = Clock::now();
};

}  // namespace tallowmere
