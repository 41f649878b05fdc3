#include "fileops/NoFollowPath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "scan/OpenPath.h"

namespace tallowmere {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens an absolute folder path one name at a time, so its length is not limited.
UniqueFd WalkFolders(const std::string& folderPath, int flags)
{
    if (folderPath.empty() || folderPath.front() != '/') {
        errno = EINVAL;
        return UniqueFd();
    }
    UniqueFd folder(::open("/", flags));
    std::string_view rest(folderPath);
    while (folder.IsOpen() && !rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        // A link is no folder for O_DIRECTORY | O_NOFOLLOW: the open fails with ENOTDIR or ELOOP.
        folder = UniqueFd(::openat(folder.Get(), std::string(part).c_str(), flags));
    }
    return folder;
}

}  // namespace

UniqueFd OpenFolderNoFollow(const std::string& folderPath)
{
    return WalkFolders(folderPath, kFolderFlags | O_NOFOLLOW);
}

UniqueFd OpenTargetFolder(const std::string& folderPath)
{
    return WalkFolders(folderPath, kFolderFlags);
}

FileLocation LocateFile(const std::string& path, std::size_t rootLength)
{
    FileLocation location;
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path.front() != '/' || slash + 1 == path.size()) {
        location.error = EINVAL;
        return location;
    }
    location.name = path.substr(slash + 1);
    const std::string folderPath = slash == 0 ? std::string("/") : path.substr(0, slash);
    // A search root the user named through a link is opened as named; nothing below it may be a link.
    location.folder = rootLength > 0 && rootLength <= slash + 1
                          ? UniqueFd(OpenWithoutLinks(folderPath, std::min(rootLength, folderPath.size()),
                                                      O_PATH | O_DIRECTORY | O_CLOEXEC))
                          : OpenFolderNoFollow(folderPath);
    if (!location.folder.IsOpen()) location.error = errno;
    return location;
}

VolumeKey VolumeOf(int fd)
{
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0) return {};
    VolumeKey key;
    key.device = (static_cast<uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    if (info.stx_mask & STATX_MNT_ID) key.mountId = info.stx_mnt_id;
    return key;
}

FileStatus StatusFromError(int error)
{
    switch (error) {
    case ENOENT: return FileStatus::Missing;
    case ELOOP:
    case ENOTDIR: return FileStatus::Changed;
    default: return FileStatus::Failed;
    }
}

}  // namespace tallowmere
