#pragma once
// A job runner for tests: the job runs at once on the caller's thread, its reports and calls run
// as they come, and its end runs before Start returns. Everything happens in the order the window
// sees it with the worker thread, without the thread.

#include "widgets/JobRunner.h"

namespace tallowmere {

class InlineJobRunner final : public JobRunner {
public:
    bool Start(Job job, std::function<void()> done) override;
    bool IsRunning() const override { return isRunning_; }
    void Shutdown() override { isShutDown_ = true; }

private:
    class Context;

    bool isRunning_ = false;
    bool isShutDown_ = false;
};

}  // namespace tallowmere
