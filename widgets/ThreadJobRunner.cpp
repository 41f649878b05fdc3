#include "widgets/ThreadJobRunner.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tallowmere {

// One job's line to the window's thread. Everything it posts runs there through the runner's queue
// and is dropped once the job is cancelled; a call is waited for under the mutex.
class ThreadJobRunner::Channel final : public JobContext, public std::enable_shared_from_this<Channel> {
public:
    explicit Channel(ThreadJobRunner& runner) : runner_(runner) {}

    void Report(std::function<void()> show) override
    {
        Post([self = shared_from_this(), show = std::move(show)] {
            if (!self->IsCancelled()) show();
        });
    }

    bool Call(std::function<void()> work) override
    {
        // The call's state: begun on the window's thread, then done.
        struct Pending {
            bool isBegun = false;
            bool isDone = false;
        };
        auto pending = std::make_shared<Pending>();
        Post([self = shared_from_this(), pending, work = std::move(work)] {
            {
                const std::lock_guard lock(self->mutex_);
                if (self->isCancelled_) return;
                pending->isBegun = true;
            }
            work();
            {
                const std::lock_guard lock(self->mutex_);
                pending->isDone = true;
            }
            self->changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        // Once begun, the work is waited for even when the window goes away meanwhile: it may hold
        // references into this worker's frame.
        changed_.wait(lock, [&] { return pending->isDone || (isCancelled_ && !pending->isBegun); });
        return pending->isDone;
    }

    bool IsCancelled() const override { return isCancelledFlag_.load(std::memory_order_acquire); }

    void Cancel()
    {
        {
            const std::lock_guard lock(mutex_);
            isCancelled_ = true;
            isCancelledFlag_.store(true, std::memory_order_release);
        }
        changed_.notify_all();
    }

    // The job has returned: its end goes behind its reports.
    void PostEnd()
    {
        Post([self = shared_from_this()] {
            if (!self->IsCancelled()) self->runner_.OnJobEnded(*self);
        });
    }

private:
    template <typename Function>
    void Post(Function function)
    {
        // Queued on the runner, which lives on the window's thread and outlives every worker.
        QMetaObject::invokeMethod(&runner_, std::move(function), Qt::QueuedConnection);
    }

    ThreadJobRunner& runner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool isCancelled_ = false;                   // under mutex_, for the calls
    std::atomic<bool> isCancelledFlag_{false};   // the same, for checkpoints
};

ThreadJobRunner::ThreadJobRunner(QObject* parent) : QObject(parent) {}

ThreadJobRunner::~ThreadJobRunner() { Shutdown(); }

bool ThreadJobRunner::Start(Job job, std::function<void()> done)
{
    if (isRunning_ || isShutDown_) return false;
    isRunning_ = true;
    done_ = std::move(done);
    channel_ = std::make_shared<Channel>(*this);
    worker_ = std::thread([channel = channel_, job = std::move(job)] {
        job(*channel);
        channel->PostEnd();
    });
    return true;
}

void ThreadJobRunner::OnJobEnded(const Channel& channel)
{
    if (&channel != channel_.get()) return;
    // The worker has posted its last word; it only has to return.
    worker_.join();
    channel_.reset();
    isRunning_ = false;
    const std::function<void()> done = std::move(done_);
    done_ = nullptr;
    if (done) done();
}

void ThreadJobRunner::Shutdown()
{
    isShutDown_ = true;
    if (channel_) channel_->Cancel();
    if (worker_.joinable()) worker_.join();
    channel_.reset();
    done_ = nullptr;
    isRunning_ = false;
}

}  // namespace tallowmere
