/*
 * Opens an absolute path by walking it from "/" with openat, one component at a time, each folder
 * on the way opened O_PATH with O_NOFOLLOW so a link at any step fails. OpenScannedFile opens the
 * last component read-only this way, then checks the open descriptor with fstat against the
 * regular file and size the scan recorded.
 */
#include "fileops/OpenScannedFile.h"

#include <fcntl.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace tallowmere {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsPlainName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

UniqueFd OpenWithoutLinks(const std::string& path, int flags)
{
    // The last component must be a name, so relative paths and a closing '/' are refused.
    if (path.empty() || path.front() != '/' || path.back() == '/') {
        errno = EINVAL;
        return UniqueFd();
    }
    UniqueFd folder(::open("/", kFolderFlags));
    // Index 1 skips the leading '/'.
    std::size_t start = 1;
    // The loop ends when an openat fails, leaving its errno.
    while (folder.IsOpen()) {
        const std::size_t slash = path.find('/', start);
        const bool isLast = slash == std::string::npos;
        // For "/a/b": first pass slash 2 gives "a"; second pass slash npos gives "b". "//" would
        // give an empty name.
        const std::string name = path.substr(start, isLast ? std::string::npos : slash - start);
        if (!IsPlainName(name)) {
            errno = EINVAL;
            return UniqueFd();
        }
        // O_PATH with O_DIRECTORY and O_NOFOLLOW refuses a link to a folder as well as a link.
        const int nameFlags = isLast ? (flags | O_NOFOLLOW | O_CLOEXEC) : kFolderFlags;
        UniqueFd next(::openat(folder.Get(), name.c_str(), nameFlags));
        // The last open is returned as it is, failed or not, with errno from openat.
        if (isLast) return next;
        folder = std::move(next);
        start = slash + 1;
    }
    return UniqueFd();
}

ScannedFile OpenScannedFile(const std::string& path, uint64_t expectedSize)
{
    ScannedFile file;
    // O_NONBLOCK keeps opening a FIFO or device from blocking before fstat refuses it; O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    file.fd = OpenWithoutLinks(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (!file.fd.IsOpen()) return file;
    // The checks use the open descriptor, so a swap of the path after the open cannot alter what
    // is checked.
    const bool isExpected = ::fstat(file.fd.Get(), &file.status) == 0 && S_ISREG(file.status.st_mode) &&
                            static_cast<uint64_t>(file.status.st_size) == expectedSize;
    if (!isExpected) file.fd.Reset();
    return file;
}

}  // namespace tallowmere
