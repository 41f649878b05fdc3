#pragma once
// Reaching a user's file without following a link anywhere on its path: the walk opens every
// folder from "/" down with O_NOFOLLOW, and the operations then act with *at() calls on the
// descriptor of the file's own folder. Paths of any length work, one name at a time.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileops/FileOutcome.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

// Opens the folder at an absolute path (O_PATH); a link at any step fails. errno is set on failure.
UniqueFd OpenFolderNoFollow(const std::string& folderPath);

// Opens a folder the user picked as a destination (O_PATH), links followed like any path the user
// types; paths of any length work. errno is set on failure.
UniqueFd OpenTargetFolder(const std::string& folderPath);

// A file's folder, opened by OpenFolderNoFollow, and its name in it.
struct FileLocation {
    UniqueFd folder;
    std::string name;
    int error = 0;  // errno when the folder could not be reached or the path has no file name
};
// rootLength: the leading bytes of path that name the search root the scan found the file under
// (the user may have named a link there); 0 refuses a link anywhere on the path.
FileLocation LocateFile(const std::string& path, std::size_t rootLength = 0);

// The path the kernel gives for an open folder (/proc/self/fd), links resolved, ending with '/';
// empty when it cannot tell (no /proc, a path longer than PATH_MAX). The folder may have moved
// since: a caller that relies on the path opens it again and compares.
std::string PathOfOpenFolder(int folder);

// The mount a descriptor lies on; a rename between two different mounts cannot work.
struct VolumeKey {
    uint64_t device = 0;
    uint64_t mountId = 0;
    bool operator==(const VolumeKey&) const = default;
};
VolumeKey VolumeOf(int fd);

// The status for an errno met while reaching or opening a file.
FileStatus StatusFromError(int error);

}  // namespace tallowmere
