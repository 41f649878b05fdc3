#include "scan/OpenPath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace tallowmere {

namespace {

// The longest stretch of a path handed to the kernel at once, with room for its final NUL.
constexpr std::size_t kStretch = PATH_MAX - 1;

// Opens the rest of a path below an open folder, stretch by stretch; takes ownership of folder.
int OpenBelow(int folder, std::string rest, int flags)
{
    while (rest.size() > kStretch) {
        const std::size_t cut = rest.rfind('/', kStretch);
        if (cut == std::string::npos || cut == 0) {
            close(folder);
            errno = ENAMETOOLONG;
            return -1;
        }
        const int next = openat(folder, rest.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int saved = errno;
        close(folder);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        folder = next;
        rest.erase(0, cut + 1);
    }
    const int fd = openat(folder, rest.c_str(), flags);
    const int saved = errno;
    close(folder);
    errno = saved;
    return fd;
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
    const int folder = open(path.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    return OpenBelow(folder, path.substr(cut + 1), flags);
}

}  // namespace tallowmere
