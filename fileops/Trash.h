#pragma once
// The desktop's Trash as freedesktop.org lays it out for every desktop. A file on the file system of
// the home Trash goes to $XDG_DATA_HOME/Trash (or ~/.local/share/Trash); a file on another file
// system goes to $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder and no link, else to
// $topdir/.Trash-$uid. $topdir is the top of the mount that the file's folder really lies on, so a
// search root named through a link to another disk finds that disk's Trash. Folders are made (mode
// 0700) when missing. info/NAME.trashinfo is written first with O_EXCL, then the file is renamed
// into files/NAME without replacing anything. A file that cannot go to a Trash stays where it is:
// it is never deleted instead.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "fileops/FileOutcome.h"
#include "fileops/NoFollowPath.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

class Trash {
public:
    // $XDG_DATA_HOME/Trash when that is an absolute path, else $HOME/.local/share/Trash.
    static std::string HomeTrashPath();

    explicit Trash(std::string homeTrashPath = HomeTrashPath());

    // Moves the file into the Trash of its file system; Done gives the path in files/ as target.
    FileOutcome Send(const ScannedFile& file);

private:
    struct Can {
        VolumeKey volume;
        UniqueFd files;
        UniqueFd info;
        std::string filesPath;   // ends with '/'
        std::string pathPrefix;  // the top folder a Path= is relative to, ending with '/'; empty for the home Trash
    };

    // The top folder of a mount: the mount point the file's folder lies below.
    struct VolumeTop {
        UniqueFd folder;
        std::string path;  // ends with '/'
    };

    // folderPath: the real path of the file's folder (no link in it), ending with '/'.
    const Can* CanFor(int folder, const std::string& folderPath);
    std::optional<Can> OpenHomeTrash();
    static std::optional<VolumeTop> FindVolumeTop(const std::string& folderPath, int fileFolder);
    std::optional<Can> OpenVolumeTrash(const VolumeTop& top, const VolumeKey& volume) const;

    std::string homeTrashPath_;
    uid_t uid_;
    bool homeTried_ = false;
    std::optional<Can> home_;
    std::optional<VolumeKey> homeVolume_;  // the home data folder's mount, known even when its Trash is unusable
    std::vector<Can> volumes_;
    std::vector<VolumeKey> volumesWithoutTrash_;
};

}  // namespace tallowmere
