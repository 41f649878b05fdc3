#include "fileops/RenameNoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace tallowmere {

namespace {

int LinkThenUnlink(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return errno;
    if (::unlinkat(fromFolder, from.c_str(), 0) == 0) return 0;
    const int error = errno;
    // The old name stays; take the new one back so the file is not left under two names.
    ::unlinkat(toFolder, to.c_str(), 0);
    return error;
}

}  // namespace

int RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // EINVAL: the file system does not know RENAME_NOREPLACE.
    if (error != EINVAL && error != ENOSYS) return error;
    return LinkThenUnlink(fromFolder, from, toFolder, to);
}

}  // namespace tallowmere
