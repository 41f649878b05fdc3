/*
 * Reaches the folders of absolute paths as O_PATH descriptors, either refusing links on the way or
 * following them as typed, and reports an open folder's kernel path, its mount and a status for an
 * errno. LocateFile splits a file path at its last '/' into its folder, opened as a descriptor,
 * and the bare name, so later *at() calls act on that name inside the descriptor. Failures travel
 * as errno values, either in errno itself or in FileLocation::error.
 */
#include "fileops/NoFollowPath.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "scan/OpenPath.h"

namespace tallowmere {

namespace {

// O_PATH gives a descriptor good only for *at() lookups and fstat, not for reading; O_DIRECTORY
// makes the open fail on anything but a folder.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

UniqueFd OpenFolderNoFollow(const std::string& folderPath)
{
    return UniqueFd(OpenWithoutLinks(folderPath, 0, kFolderFlags));
}

UniqueFd OpenTargetFolder(const std::string& folderPath)
{
    return UniqueFd(OpenPath(folderPath, kFolderFlags));
}

FileLocation LocateFile(const std::string& path, std::size_t rootLength)
{
    FileLocation location;
    const std::size_t slash = path.rfind('/');
    // An empty or relative path, or one ending in '/' (no file name), is EINVAL.
    if (path.empty() || path.front() != '/' || slash + 1 == path.size()) {
        location.error = EINVAL;
        return location;
    }
    location.name = path.substr(slash + 1);
    // "/a.jpg" has slash 0 and so the folder "/"; "/p/a.jpg" has slash 2 and the folder "/p".
    const std::string folderPath = slash == 0 ? std::string("/") : path.substr(0, slash);
    // A search root the user named through a link is opened as named; nothing below it may be a link.
    const std::size_t folderRootLength = rootLength <= slash + 1 ? std::min(rootLength, folderPath.size()) : 0;
    location.folder = UniqueFd(OpenWithoutLinks(folderPath, folderRootLength, kFolderFlags));
    // errno is read right after the failed open, before anything else can overwrite it.
    if (!location.folder.IsOpen()) location.error = errno;
    return location;
}

std::string PathOfOpenFolder(int folder)
{
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    std::string path(PATH_MAX, '\0');
    // readlink adds no NUL and returns the byte count.
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
    // A length equal to the buffer may mean a cut path, and a target not beginning with '/' is not
    // a path in the tree.
    if (length <= 0 || static_cast<std::size_t>(length) == path.size() || path.front() != '/') return {};
    path.resize(static_cast<std::size_t>(length));
    // The closing '/' lets callers append a name directly; "/" stays "/".
    if (path.back() != '/') path += '/';
    return path;
}

VolumeKey VolumeOf(int fd)
{
    struct statx info {};
    // AT_EMPTY_PATH with "" makes statx describe fd itself; on failure the key is all zero.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0) return {};
    VolumeKey key;
    // Major in the high 32 bits, minor in the low: major 8, minor 1 gives 0x800000001.
    key.device = (static_cast<uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    // When the kernel does not report a mount id, it stays 0 and only the device tells two volumes
    // apart.
    if (info.stx_mask & STATX_MNT_ID) key.mountId = info.stx_mnt_id;
    return key;
}

FileStatus StatusFromError(int error)
{
    switch (error) {
    case ENOENT: return FileStatus::Missing;
    // ELOOP comes from O_NOFOLLOW meeting a link and ENOTDIR from a folder that became something
    // else, so both mean the path changed since the scan.
    case ELOOP:
    case ENOTDIR: return FileStatus::Changed;
    default: return FileStatus::Failed;
    }
}

}  // namespace tallowmere
