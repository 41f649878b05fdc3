/*
 * Finds a free name for a file in its folder by asking fstatat about the name, then name(1),
 * name(2) and so on, in the folder opened by LocateFile. It returns the first free path, or ""
 * after kMaxFileNumber taken ones.
 */
#include "fileops/UniqueFileName.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "fileops/NameHelpers.h"
#include "fileops/NoFollowPath.h"

namespace tallowmere {

namespace {

bool IsTaken(int folder, const std::string& name)
{
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW stats the link itself, so a dangling link still counts as taken.
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::string NumberedFileName(const std::string& fileName, int number)
{
    std::string suffix = std::to_string(number);
    suffix.insert(suffix.begin(), '(');
    suffix += ')';
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return fileName + suffix;
    // The last dot decides, even at the front: ".bashrc" with 1 gives "(1).bashrc".
    return fileName.substr(0, dot) + suffix + fileName.substr(dot);
}

std::string MakeUniqueFileName(const std::string& path)
{
    const FileLocation location = LocateFile(path);
    // A folder that cannot be reached holds nothing that could be replaced.
    if (!location.folder.IsOpen() || !IsTaken(location.folder.Get(), location.name)) return path;
    // The free name is joined to the path's own folder part; only the name changes.
    const std::string folderPath = GetFolderPath(path);
    for (int number = 1; number <= kMaxFileNumber; ++number) {
        const std::string candidate = NumberedFileName(location.name, number);
        if (!IsTaken(location.folder.Get(), candidate)) return folderPath + candidate;
    }
    return {};
}

}  // namespace tallowmere
