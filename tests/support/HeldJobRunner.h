#pragma once
// A job runner for window tests: the window's own thread runner or the inline one, and a hold.
// While held, a job that starts waits before its first step: what a test does meanwhile happens
// while the job runs, before it has reached any checkpoint.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "widgets/InlineJobRunner.h"
#include "widgets/ThreadJobRunner.h"

namespace tallowmere::testing {

enum class RunnerKind { Inline, Thread };

class HeldJobRunner final : public JobRunner {
public:
    explicit HeldJobRunner(RunnerKind kind)
        : inner_(kind == RunnerKind::Thread ? std::unique_ptr<JobRunner>(std::make_unique<ThreadJobRunner>())
                                            : std::make_unique<InlineJobRunner>())
    {
    }

    // The next job waits until Release.
    void Hold() { isHeld_ = true; }
    // Lets a waiting job go (the inline runner runs it to its end here).
    void Release()
    {
        isHeld_ = false;
        if (!held_) return;
        Held job = std::move(*held_);
        held_.reset();
        inner_->Start(std::move(job.job), std::move(job.done));
    }
    // Processes the window's events until the job has ended; false when it has not within the time.
    bool WaitForEnd(int milliseconds = 20000)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (IsRunning() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return !IsRunning();
    }

    bool Start(Job job, std::function<void()> done) override
    {
        if (IsRunning()) return false;
        if (!isHeld_) return inner_->Start(std::move(job), std::move(done));
        held_ = Held{std::move(job), std::move(done)};
        return true;
    }
    bool IsRunning() const override { return held_.has_value() || inner_->IsRunning(); }
    void Shutdown() override
    {
        held_.reset();
        inner_->Shutdown();
    }

private:
    struct Held {
        Job job;
        std::function<void()> done;
    };

    std::unique_ptr<JobRunner> inner_;
    std::optional<Held> held_;
    bool isHeld_ = false;
};

}  // namespace tallowmere::testing
