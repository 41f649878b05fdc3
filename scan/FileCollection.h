#pragma once
// The walk: breadth-first over the search roots, collecting matching files with their sizes.

#include <dirent.h>

#include <functional>
#include <string>
#include <vector>

#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

// Windows-style wildcards ('*', '?'), letter case ignored; patterns separated by ';'.
class FilePatternMatcher {
public:
    explicit FilePatternMatcher(const std::string& filePattern);
    bool Matches(const std::string& name) const;

private:
    std::vector<std::string> patterns_;        // lower-cased
    std::vector<std::string> extensions_;      // lower-cased ".ext" of plain "*.ext" patterns
};

// True when an active exclusion is the folder (ending with '/') or lies above it.
bool IsExcludedFolder(const std::string& folder, const std::vector<FolderEntry>& excludedFolders);

// Reads the next entry of an open folder listing as readdir(3) does: nullptr at the end, or on a
// failure with errno set. Called on the listing threads. Tests put a reader here that fails.
using FolderEntryReader = std::function<const dirent*(DIR* dir, const std::string& folder)>;

// readdir(3).
const dirent* ReadFolderEntry(DIR* dir, const std::string& folder);

// Starts the clock, walks and fills the list of files. Ends normally, at maxResults, or aborted. A stop
// is heard before each folder, between the files of a folder and while a folder is being listed.
// walkedFolders, when given, receives every folder whose listing was read to its end.
void CollectFiles(const std::vector<FolderEntry>& searchRoots, const std::vector<FolderEntry>& excludedFolders,
                  const ScanParameters& parameters, ScanControl& control, ScanObserver& observer,
                  ScanClock& clock, std::vector<FileEntry>& files,
                  const FolderEntryReader& readEntry = ReadFolderEntry,
                  std::vector<std::string>* walkedFolders = nullptr);

}  // namespace tallowmere
