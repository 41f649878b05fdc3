#include "scan/PathExists.h"

#include <fcntl.h>

#include "scan/OpenPath.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

bool PathExists(const std::string& path)
{
    // Follows links, so a link whose target is gone counts as missing; paths of any length.
    return !path.empty() && UniqueFd(OpenPath(path, O_PATH | O_CLOEXEC)).IsOpen();
}

bool FolderExists(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace tallowmere
