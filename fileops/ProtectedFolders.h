#pragma once
// Protected folders: no command deletes, moves or replaces a file under one, and no selection
// command ticks it. A folder protects its files by whole path components: "/a/b/" protects
// "/a/b/x.jpg" and "/a/b/c/y.jpg", never "/a/bc/x.jpg". Paths are raw bytes, compared exactly.

#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// True when path lies under one of folders (each ending with '/').
bool IsProtectedPath(const std::vector<std::string>& folders, std::string_view path);

// The settings value "/a/;/b c/" as folders, each ending with '/'; empty parts are dropped.
std::vector<std::string> ParseProtectedFolders(std::string_view value);
std::string ProtectedFoldersValue(const std::vector<std::string>& folders);

}  // namespace tallowmere
