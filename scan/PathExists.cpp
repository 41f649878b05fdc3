#include "scan/PathExists.h"

#include <sys/stat.h>

namespace tallowmere {

bool PathExists(const std::string& path)
{
    // stat follows links, so a link whose target is gone counts as missing.
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool FolderExists(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace tallowmere
