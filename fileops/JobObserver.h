#pragma once
// The one interface through which a batch of file operations (delete, trash, copy, move) and the
// export report. The window runs them on a worker and forwards the progress to its own thread;
// tests run the jobs inline and record what they hear.

#include <cstddef>

namespace tallowmere {

struct FileOutcome;

class JobObserver {
public:
    virtual ~JobObserver() = default;

    // Progress of the whole job, 0 to 100; a long copy reports within its file too.
    virtual void OnProgress(double /*percent*/) {}
    // The file at this index of the batch is finished, well or not.
    virtual void OnFileFinished(std::size_t /*index*/, const FileOutcome& /*outcome*/) {}
    // Hook: a point between two steps of the job, where a listener may look in.
    virtual void Yield() {}
    // Asked between files and between blocks of a copy; true ends the job there.
    virtual bool IsStopRequested() { return false; }
};

}  // namespace tallowmere
