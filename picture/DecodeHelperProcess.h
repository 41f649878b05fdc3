#pragma once
// The window's side of the decoder helper (tallowmere-decode): starts it with a connected socket
// as its standard input, keeps it running between previews, and ends it when it crashes, hangs
// past the deadline or answers nonsense. The next request then starts a fresh one.

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "picture/DecodeMessages.h"
#include "scan/FileReading.h"

namespace tallowmere {

class DecodeHelperProcess {
public:
    // command: the helper program and its arguments.
    explicit DecodeHelperProcess(std::vector<std::string> command);
    ~DecodeHelperProcess();
    DecodeHelperProcess(const DecodeHelperProcess&) = delete;
    DecodeHelperProcess& operator=(const DecodeHelperProcess&) = delete;

    // Starts the helper unless it runs already. False when it cannot be started.
    bool Start();

    // Sends the open photo to the helper and waits for the answer until deadline. Nothing when the
    // helper failed (it has been ended then); an empty picture when it could not decode the photo.
    // Called from one thread at a time.
    std::optional<DecodedPicture> Decode(int photoFd, const DecodeRequest& request,
                                         std::chrono::steady_clock::time_point deadline);

    // Ends the helper at once from any thread; a decode in progress fails.
    void Kill();

    // The running helper's process id, or -1.
    pid_t Pid() const;

private:
    bool IsRunning();
    void End();

    std::vector<std::string> command_;
    mutable std::mutex mutex_;  // guards pid_ against Kill from other threads
    pid_t pid_ = -1;
    UniqueFd socket_;
};

}  // namespace tallowmere
