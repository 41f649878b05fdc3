/*
 * Opens a scanned photo for decoding. OpenWithoutLinks opens the path, then IsExpectedRegularFile
 * uses fstat to check that the descriptor is a regular file of the size the scan recorded, and
 * errno says why any refusal happened.
 */
#include "picture/PreviewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "scan/OpenPath.h"

namespace tallowmere {

namespace {

// O_NONBLOCK keeps the open from waiting on a FIFO or device that has taken the file's place; the
// type check rejects those afterwards.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

bool IsExpectedRegularFile(int fd, uint64_t expectedSize)
{
    struct stat st{};
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) != expectedSize) {
        // A size other than the scan's means the file changed since it was seen.
        errno = ESTALE;
        return false;
    }
    return true;
}

UniqueFd OpenPreviewFile(const std::string& path, uint64_t expectedSize, std::size_t rootLength)
{
    if (path.empty()) {
        errno = ENOENT;
        return {};
    }
    if (path.back() == '/') {
        errno = EISDIR;  // the path names a folder
        return {};
    }
    UniqueFd file(OpenWithoutLinks(path, rootLength, kFileFlags));
    if (!file.IsOpen() || !IsExpectedRegularFile(file.Get(), expectedSize)) return {};
    return file;
}

}  // namespace tallowmere
