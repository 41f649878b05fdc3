#pragma once
// open(2) for paths of any length: a path longer than the system's limit is opened one stretch
// at a time, each stretch relative to the folder before it.

#include <string>

namespace tallowmere {

// Like open(path.c_str(), flags); returns the descriptor or -1 with errno set.
int OpenPath(const std::string& path, int flags);

}  // namespace tallowmere
