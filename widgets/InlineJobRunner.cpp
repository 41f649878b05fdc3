#include "widgets/InlineJobRunner.h"

namespace tallowmere {

class InlineJobRunner::Context final : public JobContext {
public:
    explicit Context(const bool& isShutDown) : isShutDown_(isShutDown) {}

    void Report(std::function<void()> show) override
    {
        if (!isShutDown_) show();
    }
    bool Call(std::function<void()> work) override
    {
        if (isShutDown_) return false;
        work();
        return true;
    }
    bool IsCancelled() const override { return isShutDown_; }

private:
    const bool& isShutDown_;
};

bool InlineJobRunner::Start(Job job, std::function<void()> done)
{
    if (isRunning_ || isShutDown_) return false;
    isRunning_ = true;
    Context context(isShutDown_);
    job(context);
    isRunning_ = false;
    if (done && !isShutDown_) done();
    return true;
}

}  // namespace tallowmere
