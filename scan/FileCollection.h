#pragma once
// The walk: breadth-first over the search roots, collecting matching files with their sizes.

#include <string>
#include <vector>

#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

// Windows-style wildcards ('*', '?'), letter case ignored; patterns separated by ';'.
class FilePatternMatcher {
public:
    explicit FilePatternMatcher(const std::string& strFilePattern);
    bool Matches(const std::string& name) const;

private:
    std::vector<std::string> patterns_;        // lower-cased
    std::vector<std::string> extensions_;      // lower-cased ".ext" of plain "*.ext" patterns
};

// True when an active exclusion is the folder (ending with '/') or lies above it.
bool IsExcludedFolder(const std::string& folder, const std::vector<FolderEntry>& ExcludedFolders);

// Starts the clock, walks and fills FileList. Ends normally, at intMaxResults, or aborted.
void CollectFiles(const std::vector<FolderEntry>& SearchRoots, const std::vector<FolderEntry>& ExcludedFolders,
                  const ScanParameters& parameters, ScanControl& control, ScanObserver& observer,
                  ScanClock& clock, std::vector<FileEntry>& FileList);

}  // namespace tallowmere
