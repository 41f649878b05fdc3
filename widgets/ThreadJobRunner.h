#pragma once
// The window's job runner: each job runs on a worker thread of its own; its reports, calls and
// end reach the window's thread as queued calls on this object, which lives there.

#include <QObject>
#include <memory>
#include <thread>

#include "widgets/JobRunner.h"

namespace tallowmere {

class ThreadJobRunner final : public QObject, public JobRunner {
    Q_OBJECT
public:
    explicit ThreadJobRunner(QObject* parent = nullptr);
    // Shuts down: a job still running is cancelled and waited for.
    ~ThreadJobRunner() override;

    bool Start(Job job, std::function<void()> done) override;
    bool IsRunning() const override { return isRunning_; }
    void Shutdown() override;

private:
    class Channel;
    void OnJobEnded(const Channel& channel);

    std::shared_ptr<Channel> channel_;  // the running job's; shared with its worker
    std::thread worker_;
    std::function<void()> done_;
    bool isRunning_ = false;
    bool isShutDown_ = false;
};

}  // namespace tallowmere
