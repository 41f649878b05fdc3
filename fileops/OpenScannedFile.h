#pragma once
// Opens a file the scan listed for reading, the one safe way every file command uses: no link is
// followed in any part of the path, and the open file must still be a regular file of the size
// the scan saw. Anything else is a failure of that file.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "scan/FileReading.h"

namespace tallowmere {

// Opens an absolute path one component at a time, refusing a link, "." or ".." anywhere in it.
// flags are those of the last component (O_NOFOLLOW is always added). Invalid with errno set on failure.
UniqueFd OpenWithoutLinks(const std::string& path, int flags);

struct ScannedFile {
    UniqueFd fd;
    struct stat status {};
};

// The file opened read-only and checked: a regular file of expectedSize bytes. An invalid fd when
// it cannot be opened so or is no longer what the scan saw.
ScannedFile OpenScannedFile(const std::string& path, uint64_t expectedSize);

}  // namespace tallowmere
