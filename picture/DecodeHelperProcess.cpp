/*
 * Runs one decoder helper as a child process and trades requests with it over a socket pair. Start
 * spawns the helper with its end of the pair duplicated onto kDecodeHelperSocketFd. Exchange sends
 * one request and waits for the reply, and End kills and reaps the child when a step fails, so the
 * next Start spawns a fresh one. The mutex guards only the process id and the abandoned flag,
 * which Kill and Abandon may touch from other threads while an exchange runs.
 */
#include "picture/DecodeHelperProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace tallowmere {

DecodeHelperProcess::DecodeHelperProcess(std::vector<std::string> command) : command_(std::move(command)) {}

DecodeHelperProcess::~DecodeHelperProcess() { End(); }

pid_t DecodeHelperProcess::Pid() const
{
    const std::lock_guard lock(mutex_);
    return pid_;
}

void DecodeHelperProcess::Kill()
{
    const std::lock_guard lock(mutex_);
    if (pid_ > 0) kill(pid_, SIGKILL);
}

void DecodeHelperProcess::Abandon()
{
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    if (pid_ > 0) kill(pid_, SIGKILL);
}

void DecodeHelperProcess::Resume()
{
    const std::lock_guard lock(mutex_);
    abandoned_ = false;
}

bool DecodeHelperProcess::IsAbandoned() const
{
    const std::lock_guard lock(mutex_);
    return abandoned_;
}

// Polls without blocking. A waitpid result of 0 means the child still runs; any other result means
// it ended and was reaped here, or cannot be waited for. Either way pid_ is cleared, so no later
// Kill or End signals an id that may now belong to another process.
bool DecodeHelperProcess::IsRunning()
{
    const std::lock_guard lock(mutex_);
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(pid_, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return true;
    pid_ = -1;  // it ended on its own (and has now been reaped)
    return false;
}

void DecodeHelperProcess::End()
{
    pid_t ended = -1;
    {
        const std::lock_guard lock(mutex_);
        // The id is taken and cleared under the lock, so a Kill or Abandon racing with this sees
        // -1 and does not signal the child being reaped below.
        ended = pid_;
        pid_ = -1;
    }
    socket_.Reset();
    if (ended <= 0) return;
    kill(ended, SIGKILL);
    int status = 0;
    // A blocking wait reaps the killed child so that it leaves no zombie; EINTR is retried.
    while (waitpid(ended, &status, 0) < 0 && errno == EINTR) {
    }
}

bool DecodeHelperProcess::Start()
{
    // A live helper is reused. Otherwise End drops the old socket and reaps a dead child before a
    // new one is spawned.
    if (IsRunning()) return true;
    End();
    if (command_.empty()) return false;

    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of other programs this process starts. The dup2 action in
    // the child makes a copy without that flag, at the helper's standard input.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kDecodeHelperSocketFd);
    // The helper's standard output goes to /dev/null; its standard error is left as inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& part : command_) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first word of command_ must be a path to the helper
    // program.
    const int failed = posix_spawn(&pid, command_.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;

    // Our copy of the child's end closes when theirs leaves scope. Only the child then holds it,
    // so its exit shows here as end of stream.
    socket_ = std::move(ours);
    const std::lock_guard lock(mutex_);
    pid_ = pid;
    if (abandoned_) kill(pid_, SIGKILL);  // abandoned while it started: the request fails
    return true;
}

std::optional<DecodeReply> DecodeHelperProcess::Exchange(int photoFd, const DecodeRequest& request,
                                                         std::chrono::steady_clock::time_point deadline)
{
    // A helper that died while idle is replaced and asked again; one that dies after it has taken
    // the request has crashed on this photo.
    bool taken = false;
    // At most two attempts. The first may reach a helper that died since IsRunning last looked; a
    // second failure before the request is taken gives up.
    for (int attempt = 0; attempt < 2 && !taken; ++attempt) {
        if (IsAbandoned() || !Start()) return std::nullopt;
        taken = SendDecodeRequest(socket_.Get(), photoFd, request) && ReceiveRequestTaken(socket_.Get(), deadline);
        if (!taken) End();
    }
    if (!taken) return std::nullopt;
    std::optional<DecodeReply> reply = ReceiveDecodeReply(socket_.Get(), request, deadline);
    // A failure after the request was taken ends the helper, since its stream may hold half a
    // reply. A reply marked empty keeps the helper running.
    if (!reply) End();
    return reply;
}

std::optional<DecodedPicture> DecodeHelperProcess::Decode(int photoFd, const DecodeRequest& request,
                                                          std::chrono::steady_clock::time_point deadline)
{
    // Only preview requests go to the helper; any other kind returns nothing without contacting
    // it.
    if (request.kind != PictureRequestKind::Preview) return std::nullopt;
    std::optional<DecodeReply> reply = Exchange(photoFd, request, deadline);
    if (!reply) return std::nullopt;
    return std::move(reply->picture);
}

}  // namespace tallowmere
