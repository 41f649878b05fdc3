#pragma once
// Helpers for file-operation tests: a file as the scan would list it, a recording job observer,
// a scoped environment variable and a child process with a mount namespace of its own.

#include <sched.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fileops/FileOutcome.h"
#include "fileops/JobObserver.h"

namespace tallowmere::testing {

// The file at path as a scan sees it now: its size, modification time and identity.
inline ScannedFile Scanned(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {path, 0, 0};
    return {path, static_cast<uint64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, 0,
            FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true}};
}

// Another file put in place of path with the same size and modification time, as
// `touch -r path other; mv other path` does.
inline void ReplaceKeepingSizeAndTime(const std::string& path, const std::string& content)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    const std::string other = path + ".other";
    std::ofstream(other, std::ios::binary) << content;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, other.c_str(), times, 0);
    ::rename(other.c_str(), path.c_str());
}

// New modification time, same bytes, as `touch` does.
inline void Touch(const std::string& path, int64_t seconds = 1'500'000'000)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

class RecordingJobObserver : public JobObserver {
public:
    void OnProgress(double percent) override { progress.push_back(percent); }
    void OnFileFinished(std::size_t index, const FileOutcome& outcome) override
    {
        finished.push_back(index);
        if (stopAfterFiles && finished.size() >= *stopAfterFiles) stop = true;
        (void)outcome;
    }
    void Yield() override { ++yields; }
    bool IsStopRequested() override { return stop; }

    std::vector<double> progress;
    std::vector<std::size_t> finished;
    int yields = 0;
    bool stop = false;
    std::optional<std::size_t> stopAfterFiles;
};

// Sets an environment variable (or removes it for nullopt) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// What a body returns when the mount it needs is refused.
inline const std::string kNoMount = "no mount";

// Writes text to a file of /proc/self (the maps of a new user namespace); false when refused.
inline bool WriteProcSelf(const char* name, const std::string& text)
{
    const int fd = ::open((std::string("/proc/self/") + name).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// A mount namespace of this process's own: as root directly, as any other user inside a new user
// namespace that maps the user to itself, so files keep their owner and the test its uid.
inline bool UnshareMounts()
{
    if (::unshare(CLONE_NEWNS) == 0) return true;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteProcSelf("setgroups", "deny") &&
           WriteProcSelf("uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           WriteProcSelf("gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// Runs body in a child process with a private mount namespace, so that it may mount file systems
// below a temporary folder. Returns the body's complaint ("" when all held), or nullopt when the
// system does not allow a mount namespace here.
inline std::optional<std::string> InPrivateMounts(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0) return std::string("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!UnshareMounts() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        const std::string complaint = body();
        if (!complaint.empty() && ::write(channel[1], complaint.data(), complaint.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string complaint;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) complaint.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if ((WIFEXITED(status) && WEXITSTATUS(status) == 77) || complaint == kNoMount) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + complaint;
    return complaint;
}

// Mounts a small tmpfs on folder (inside InPrivateMounts); false when that is refused.
inline bool MountTmpfs(const std::string& folder, const char* options = "size=8m")
{
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

// A chain of folders below root whose full path is longer than PATH_MAX, built and removed through
// folder descriptors (no path call can reach it). Files are made in its deepest folder.
class DeepFolder {
public:
    explicit DeepFolder(const std::string& root) : path_(root)
    {
        const std::string name(250, 'd');
        chain_.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        while (path_.size() <= PATH_MAX) {
            ::mkdirat(chain_.back(), name.c_str(), 0755);
            chain_.push_back(::openat(chain_.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            path_ += name + "/";
        }
    }
    ~DeepFolder()
    {
        if (DIR* listing = ::fdopendir(::dup(chain_.back()))) {
            while (const dirent* entry = ::readdir(listing)) {
                if (entry->d_name[0] != '.') ::unlinkat(chain_.back(), entry->d_name, 0);
            }
            ::closedir(listing);
        }
        const std::string name(250, 'd');
        for (std::size_t level = chain_.size() - 1; level > 0; --level) {
            ::close(chain_[level]);
            ::unlinkat(chain_[level - 1], name.c_str(), AT_REMOVEDIR);
        }
        ::close(chain_.front());
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // The deepest folder's path, ending with '/'.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name, const std::string& content) const
    {
        const int fd = ::openat(chain_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        [[maybe_unused]] const ssize_t written = ::write(fd, content.data(), content.size());
        ::close(fd);
        return path_ + name;
    }
    bool Has(const std::string& name) const
    {
        struct stat info {};
        return ::fstatat(chain_.back(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    std::string path_;
    std::vector<int> chain_;
};

}  // namespace tallowmere::testing
