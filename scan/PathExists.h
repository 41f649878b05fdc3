#pragma once
#include <string>

namespace tallowmere {

// True when the path names an existing file or folder (a dangling link counts as missing).
bool PathExists(const std::string& path);

}  // namespace tallowmere
