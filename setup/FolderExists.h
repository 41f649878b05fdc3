#pragma once
#include <string>

namespace tallowmere {

// True when the path names an existing folder (a link to a folder counts). Any error gives false.
bool FolderExists(const std::string& path);

}  // namespace tallowmere
