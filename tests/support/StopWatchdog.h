#pragma once
// Asks a running scan to stop once a time has passed, so that a scan that would wait forever
// ends with failed expectations instead of hanging the test program.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "scan/ScanTypes.h"

namespace tallowmere::testing {

class StopWatchdog {
public:
    // Under the sanitizers a thread's start and end need file descriptors, which a test may take
    // away meanwhile: the watchdog's thread has started when this returns, and ends only with it.
    StopWatchdog(ScanControl& control, std::chrono::milliseconds after)
        : thread_([this, &control, after] {
              std::unique_lock lock(mutex_);
              isRunning_ = true;
              changed_.notify_all();
              if (changed_.wait_for(lock, after, [this] { return isEnded_; })) return;
              hasRung_ = true;
              control.isStopRequested = true;
              changed_.wait(lock, [this] { return isEnded_; });
          })
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return isRunning_; });
    }
    ~StopWatchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            isEnded_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StopWatchdog(const StopWatchdog&) = delete;
    StopWatchdog& operator=(const StopWatchdog&) = delete;

    bool HasRung() const
    {
        const std::lock_guard lock(mutex_);
        return hasRung_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool isRunning_ = false;
    bool isEnded_ = false;
    bool hasRung_ = false;
    std::thread thread_;  // last: starts once the rest is in place
};

}  // namespace tallowmere::testing
