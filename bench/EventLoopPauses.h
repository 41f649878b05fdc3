#pragma once
// Watches the window's event loop while long work runs: a 5 ms timer, and the longest gap between
// two of its ticks. A gap is time in which the window could neither repaint nor answer a click.

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace tallowmere::bench {

class EventLoopPauses {
public:
    using Clock = std::chrono::steady_clock;

    EventLoopPauses()
    {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    void Start()
    {
        longest_ = {};
        ticks_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    // The span from the last tick to now counts as a gap too.
    void Stop()
    {
        Tick();
        timer_.stop();
    }

    double LongestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }
    long Ticks() const { return ticks_; }

private:
    void Tick()
    {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++ticks_;
    }

    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    Clock::duration longest_{};
    long ticks_ = 0;
};

}  // namespace tallowmere::bench
