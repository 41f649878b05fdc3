#include "scan/OpenPath.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "scan/UniqueFd.h"

namespace tallowmere {

namespace {

// The longest stretch of a path handed to the kernel at once, with room for its final NUL.
constexpr std::size_t kStretch = PATH_MAX - 1;

// Opens the rest of a path below an open folder, stretch by stretch.
int OpenBelow(UniqueFd folder, std::string rest, int flags)
{
    while (rest.size() > kStretch) {
        const std::size_t cut = rest.rfind('/', kStretch);
        if (cut == std::string::npos || cut == 0) {
            errno = ENAMETOOLONG;
            return -1;
        }
        UniqueFd next(openat(folder.Get(), rest.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.IsOpen()) return -1;
        folder = std::move(next);
        rest.erase(0, cut + 1);
    }
    return openat(folder.Get(), rest.c_str(), flags);
}

// The kernel's own walk without links; -1 with errno ENOSYS where openat2 cannot be used.
int OpenAt2WithoutLinks(int folder, std::string_view relative, int flags)
{
    const std::string part(relative);
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, folder, part.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // Kernels without openat2, or sandboxes that forbid it, get the walk step by step.
    if (errno == EPERM || errno == E2BIG) errno = ENOSYS;
    return -1;
}

// openat2 one stretch at a time, for paths longer than the kernel takes at once.
int OpenStretchesWithoutLinks(int folder, std::string_view relative, int flags)
{
    UniqueFd held;
    int current = folder;
    while (relative.size() > kStretch) {
        const std::size_t cut = relative.rfind('/', kStretch);
        if (cut == std::string_view::npos || cut == 0) {
            errno = ENAMETOOLONG;
            return -1;
        }
        UniqueFd next(OpenAt2WithoutLinks(current, relative.substr(0, cut), O_PATH | O_DIRECTORY));
        if (!next.IsOpen()) return -1;
        held = std::move(next);
        current = held.Get();
        relative.remove_prefix(cut + 1);
    }
    return OpenAt2WithoutLinks(current, relative, flags);
}

// One part at a time, each opened with O_NOFOLLOW inside the folder before it.
int OpenStepByStep(int folder, std::string_view relative, int flags)
{
    UniqueFd current(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!current.IsOpen()) return -1;
    while (true) {
        const std::size_t slash = relative.find('/');
        const std::string part(relative.substr(0, slash));
        if (slash == std::string_view::npos) {
            return openat(current.Get(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        }
        UniqueFd next(openat(current.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) return -1;
        current = std::move(next);
        relative.remove_prefix(slash + 1);
    }
}

// The relative path without leading, trailing and doubled slashes; "." when nothing is left.
std::string CleanRelative(std::string_view relative)
{
    std::string clean;
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (end > start) {
            if (!clean.empty()) clean += '/';
            clean.append(relative.substr(start, end - start));
        }
        start = end + 1;
    }
    return clean.empty() ? std::string(".") : clean;
}

}  // namespace

int OpenPath(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG || path.size() <= kStretch) return fd;
    const std::size_t cut = path.rfind('/', kStretch);
    if (cut == std::string::npos || cut == 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    UniqueFd folder(open(path.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) return -1;
    return OpenBelow(std::move(folder), path.substr(cut + 1), flags);
}

int OpenBeneath(int folder, const std::string& relative, int flags)
{
    const std::string clean = CleanRelative(relative);
    const int fd = OpenStretchesWithoutLinks(folder, clean, flags);
    if (fd >= 0 || errno != ENOSYS) return fd;
    return OpenStepByStep(folder, clean, flags);
}

int OpenWithoutLinks(const std::string& path, std::size_t rootLength, int flags)
{
    const bool hasRoot = rootLength > 0 && rootLength <= path.size();
    const std::string root = hasRoot ? path.substr(0, rootLength) : std::string(path.starts_with('/') ? "/" : ".");
    const UniqueFd folder(OpenPath(root, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) return -1;
    return OpenBeneath(folder.Get(), path.substr(hasRoot ? rootLength : 0), flags);
}

}  // namespace tallowmere
