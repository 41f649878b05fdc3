/*
 * Tells whether a path names a folder via stat, which follows links; an empty path is refused
 * first.
 */
#include "setup/FolderExists.h"

#include <sys/stat.h>

namespace tallowmere {

bool FolderExists(const std::string& path)
{
    if (path.empty()) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode);
}

}  // namespace tallowmere
