#pragma once
// The checks made before a folder joins a list of Step 1. Paths are raw bytes and are compared
// exactly, as the file system names them.

#include <cstddef>
#include <string>
#include <vector>

namespace tallowmere {

inline constexpr std::size_t kMaxListFolders = 100;

enum class FolderCheck {
    Accepted,
    AlreadyListed,       // "Folder already exists in the list!"
    ExcludedByParent,    // "This folder is already excluded through its parent folder!"
};

// Search list: refused when an entry equals the normalised path.
FolderCheck CheckSearchFolder(const std::vector<std::string>& entries, const std::string& path);

// Exclude list: for each entry in order, equal to the normalised path, then an ancestor of it.
// Every entry ends with '/', so a sibling that merely begins alike ("/Photos2/") is no ancestor.
FolderCheck CheckExcludeFolder(const std::vector<std::string>& entries, const std::string& path);

// A typed path with "~" or "~/..." at its start made to name the home folder; anything else as typed.
std::string ExpandTypedPath(const std::string& typed, const std::string& homeFolder);

}  // namespace tallowmere
