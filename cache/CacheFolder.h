#pragma once
// The program's folder for data it can always rebuild: $XDG_CACHE_HOME/Tallowmere/, or
// ~/.cache/Tallowmere/ when that variable is unset or not an absolute path.

#include <string>

namespace tallowmere {

// Ends with '/'; empty when neither XDG_CACHE_HOME nor HOME names an absolute folder.
std::string DefaultCacheFolder();

// Creates the folder and any missing parents, each readable by its owner only. True when the
// folder exists afterwards (its mode is then 0700 if this user owns it).
bool MakeCacheFolder(const std::string& folder);

}  // namespace tallowmere
