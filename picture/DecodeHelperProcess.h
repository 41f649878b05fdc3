#pragma once
// The asking side of one decoder helper (tallowmere-decode): starts it with a connected socket as
// its standard input, keeps it running between requests, and ends it when it crashes, hangs past
// the deadline or answers nonsense. The next request then starts a fresh one.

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
    // helper failed (it has been ended then); an empty reply when it could not read the photo.
    // Called from one thread at a time.
    std::optional<DecodeReply> Exchange(int photoFd, const DecodeRequest& request,
                                        std::chrono::steady_clock::time_point deadline);
    // Exchange for a preview request: its picture.
    std::optional<DecodedPicture> Decode(int photoFd, const DecodeRequest& request,
                                         std::chrono::steady_clock::time_point deadline);

    // Ends the helper at once from any thread; a decode in progress fails.
    void Kill();
    // Kill, and every Exchange fails without a helper until Resume: a request ended from outside is
    // never tried again on a fresh helper.
    void Abandon();
    void Resume();

    // The running helper's process id, or -1.
    pid_t Pid() const;

private:
    bool IsRunning();
    void End();

    std::vector<std::string> command_;
    bool IsAbandoned() const;

    mutable std::mutex mutex_;  // guards pid_ and abandoned_ against Kill and Abandon from other threads
    pid_t pid_ = -1;
    bool abandoned_ = false;
    UniqueFd socket_;
};

}  // namespace tallowmere
