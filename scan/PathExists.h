#pragma once
// The two existence tests of a path that the window and the scan share.

#include <string>

namespace tallowmere {

// True when the path names an existing file or folder (a dangling link counts as missing).
bool PathExists(const std::string& path);

// True when the path names an existing folder (a link to a folder counts). Any error gives false.
bool FolderExists(const std::string& path);

}  // namespace tallowmere
