#pragma once
// A pool of decoder helpers (tallowmere-decode), one a core, shared by the threads that ask for
// pictures. Each request carries the open photo, never a path. A request goes to an idle helper
// and waits its turn while all are busy. A helper that crashes, runs past the time limit or
// answers nonsense is ended and started afresh; only its own request fails. Cancel ends every
// outstanding request at once: waiting ones fail without a helper, running ones by ending their
// helper. Plain C++; every member may be called from any thread.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "picture/DecodeMessages.h"

namespace tallowmere {

class DecodeHelperProcess;

enum class PictureOutcome {
    Answered,   // the helper read the photo; the reply holds the answer
    Unreadable, // the helper could not read the photo
    Failed,     // the file is not the one the scan saw, or the helper crashed, hung or lied
    Cancelled,  // ended by Cancel or by the pool going away
};

struct PictureAnswer {
    PictureOutcome outcome = PictureOutcome::Failed;
    DecodeReply reply;  // of the request's kind; empty unless Answered
};

class DecoderPool {
public:
    // Starts the helpers. helperCommand: the helper program and its arguments; helperCount 0 means
    // one a core; timeLimit: from the moment a helper takes a request to its answer.
    DecoderPool(std::vector<std::string> helperCommand, std::size_t helperCount, std::chrono::milliseconds timeLimit);
    ~DecoderPool();  // cancels what is outstanding and ends every helper
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // Asks a helper about the open photo, which must still be the regular file of
    // request.fileSize bytes the scan saw. Blocks until the answer, the time limit or Cancel.
    PictureAnswer Ask(int photoFd, const DecodeRequest& request);

    // Ends every request made before it at once; later requests are served as usual.
    void Cancel();

    std::size_t HelperCount() const { return slots_.size(); }
    // Requests inside Ask, waiting or running.
    std::size_t OutstandingRequests() const;
    // The running helpers' process ids, -1 for one not running (for tests that end them).
    std::vector<pid_t> HelperPids() const;

private:
    struct Slot {
        std::unique_ptr<DecodeHelperProcess> helper;
        bool isBusy = false;
    };

    // Waits for an idle helper; nothing when the request is cancelled first.
    std::optional<std::size_t> TakeIdle(uint64_t generation);
    void GiveBack(std::size_t slot);

    const std::chrono::milliseconds timeLimit_;
    std::vector<Slot> slots_;  // fixed after construction
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t generation_ = 0;  // raised by Cancel; a request of an older one is ended
    std::size_t active_ = 0;   // requests inside Ask
    bool closing_ = false;
};

}  // namespace tallowmere
