#pragma once
// Opening a photo for the preview: no link is followed in any part of its path, and the open
// file must be a regular file of the size the scan saw. Decoders read only from that descriptor.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/FileReading.h"

namespace tallowmere {

// Opens path read-only, walking it one name at a time with O_NOFOLLOW; a relative path starts at
// the working folder. Returns a closed UniqueFd (errno set) when a link, a non-regular file or a
// size other than expectedSize stands in the way.
// rootLength: the leading bytes of path that name the search root the scan found it under; the
// root is opened as named (the user may have chosen a link), no link is followed below it.
UniqueFd OpenPreviewFile(const std::string& path, uint64_t expectedSize, std::size_t rootLength = 0);

// True when fd is a regular file of exactly expectedSize bytes.
bool IsExpectedRegularFile(int fd, uint64_t expectedSize);

}  // namespace tallowmere
