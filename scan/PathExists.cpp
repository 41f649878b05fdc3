#include "scan/PathExists.h"

#include <fcntl.h>
#include <sys/stat.h>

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
    // Follows links like PathExists; paths of any length.
    return !path.empty() && UniqueFd(OpenPath(path, O_PATH | O_DIRECTORY | O_CLOEXEC)).IsOpen();
}

}  // namespace tallowmere
