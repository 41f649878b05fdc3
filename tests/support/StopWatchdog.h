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
    StopWatchdog(ScanControl& control, std::chrono::milliseconds after)
        : thread_([this, &control, after] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, after, [this] { return isEnded_; })) return;
              hasRung_ = true;
              control.isStopRequested = true;
          })
    {
    }
    ~StopWatchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            isEnded_ = true;
        }
        ended_.notify_all();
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
    std::condition_variable ended_;
    bool isEnded_ = false;
    bool hasRung_ = false;
    std::thread thread_;  // last: starts once the rest is in place
};

}  // namespace tallowmere::testing
