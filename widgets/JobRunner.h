#pragma once
// Long work off the window's thread. A job is plain work (engine calls) that runs on a worker and
// reaches the window only through its JobContext: reports, which run on the window's thread in the
// order given, and calls, which run there while the worker waits (a question, or a look at the
// rows). The job's end runs on the window's thread after all its reports; there the results are
// applied. So the window is never blocked by the work, and the model and the widgets are touched
// on the window's thread alone.
//
//   window's thread:  Start ----- report -- report -- question ------- report -- done
//                       |            ^         ^          ^      |        ^         ^
//   worker:             +-- job -----+---------+----------+ waits +-------+-- end --+
//
// The window owns one runner (ThreadJobRunner); tests run jobs inline (InlineJobRunner).

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tallowmere {

// What a running job may do besides its work.
class JobContext {
public:
    virtual ~JobContext() = default;

    // Runs show on the window's thread, after the job's earlier reports and before its end. A job
    // reports at a human rate (a caption every 80 ms, a bar when its whole percentage moves).
    virtual void Report(std::function<void()> show) = 0;
    // Runs work on the window's thread and waits until it has run. False, and work never runs,
    // when the window goes away before work begins; once begun, the job waits for its end.
    virtual bool Call(std::function<void()> work) = 0;
    // The window goes away: the job ends at its next checkpoint. Its reports are no longer shown.
    virtual bool IsCancelled() const = 0;

    // A question answered on the window's thread while the job waits; whenGone when the window
    // goes away before it is asked.
    bool Ask(const std::function<bool()>& question, bool whenGone)
    {
        bool answer = whenGone;
        Call([&answer, &question] { answer = question(); });
        return answer;
    }
};

class JobRunner {
public:
    using Job = std::function<void(JobContext&)>;

    virtual ~JobRunner() = default;

    // Runs job, then done on the window's thread. One job at a time: while one runs, or after
    // Shutdown, nothing starts and the answer is false.
    virtual bool Start(Job job, std::function<void()> done) = 0;
    // From Start until the job's end is delivered; done runs with the runner idle again.
    virtual bool IsRunning() const = 0;
    // The window goes away: the job is cancelled, a call it waits for returns unrun, and the
    // runner waits for the job to end. Nothing of it (reports, done) is delivered afterwards.
    // Never called from inside a report, a call or done.
    virtual void Shutdown() = 0;

    // A job with a result: work(context) on the worker, then done(result) on the window's thread.
    template <typename Work, typename Done>
    bool Run(Work work, Done done)
    {
        using Result = std::invoke_result_t<Work&, JobContext&>;
        auto result = std::make_shared<std::optional<Result>>();
        return Start([result, work = std::move(work)](JobContext& context) mutable { result->emplace(work(context)); },
                     [result, done = std::move(done)]() mutable {
                         if (result->has_value()) done(std::move(**result));
                     });
    }
};

}  // namespace tallowmere
