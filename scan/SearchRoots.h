#pragma once
// Search roots and exclusions of a scan, from the two folder lists of Step 1.

#include <string>
#include <vector>

#include "scan/ScanTypes.h"

namespace tallowmere {

// The path with one '/' appended unless it already ends with '/'. "" gives "/".
std::string NormalizeFolderPath(const std::string& path);

// True when path is neither one of the kept roots nor lies under one (exact comparison).
bool IsNewRoot(const std::string& path, const std::vector<std::string>& lstFoldersFinal);

// The folder list in its sorted order (letter case ignored, ties by exact bytes).
std::vector<std::string> SortFolderList(const std::vector<std::string>& lstFolders);

// With sub-folders: the smallest set of listed folders that covers all of them.
// Without: every listed folder, sorted.
std::vector<FolderEntry> BuildSearchRoots(const std::vector<std::string>& lstFolders, bool isCheckSubFolders);

// The exclude list in the order the user added it.
std::vector<FolderEntry> BuildExclusions(const std::vector<std::string>& lstFoldersEx);

}  // namespace tallowmere
