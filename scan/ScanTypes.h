#pragma once
// Value types shared by the phases of a scan and by everything that reads its results.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// The options of one scan, copied when it starts and never changed while it runs.
struct ScanParameters {
    int64_t intMaxResults = 0;      // 0 means no limit
    int intAccuracy = 50;           // 50 Low, 5000 Moderate, 30000 High
    bool isCrashProtection = true;  // long loops reach the yield hook
    bool isSearchZeroByte = false;
    bool isSearchHidden = false;
    bool isSearchReadOnly = false;
    bool isCheckSubFolders = false;
    std::string strFilePattern;     // "*.BMP;*.GIF" (no trailing ';')
};

// A folder of the walk; every entry ends with '/'.
struct FolderEntry {
    std::string strPath;
    bool isActive = true;
};

// One collected file. Sizes are exact 64-bit byte counts.
struct FileEntry {
    std::string strPath;  // raw bytes as the file system gives them
    uint64_t sngSize = 0;
};

// One file of a duplicate group; groups are numbered from 0 in the order their anchors are met.
struct DuplicateEntry {
    std::string strPath;
    uint64_t sngSize = 0;
    int64_t lngGroup = 0;
};

// The stop request and the abort flag of a running scan. isStopRequested may be set from a
// signal handler or another thread, so it is atomic.
struct ScanControl {
    std::atomic<bool> isStopRequested{false};
    bool isAborted = false;
};

// Everything one scan builds and leaves behind for the results list.
struct ScanState {
    std::vector<FolderEntry> SearchRoots;
    std::vector<FolderEntry> ExcludedFolders;
    std::vector<FileEntry> FileList;
    std::vector<DuplicateEntry> DuplicateList;
    std::vector<std::size_t> ResultOrder;  // indexes into DuplicateList in the results list's order
    ScanParameters parameters;
};

}  // namespace tallowmere
