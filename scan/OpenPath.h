#pragma once
// Opening paths of any length, and opening them without following links.

#include <cstddef>
#include <string>

namespace tallowmere {

// Like open(path.c_str(), flags), also for a path longer than the system's limit, which is opened
// one stretch at a time; returns the descriptor or -1 with errno set.
int OpenPath(const std::string& path, int flags);

// Opens relative below the open folder without following a link in any part of it (a link fails
// with ELOOP or ENOTDIR). The last part is opened with flags; with O_PATH and without O_DIRECTORY
// a link there is opened itself, so such callers check what they got.
int OpenBeneath(int folder, const std::string& relative, int flags);

// Opens path without following a link below its first rootLength bytes, the search root it was
// found under: the root is opened as named (the user may have chosen a link), everything after it
// without links. rootLength 0 means no part of the path may be a link.
int OpenWithoutLinks(const std::string& path, std::size_t rootLength, int flags);

}  // namespace tallowmere
