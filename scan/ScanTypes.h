#pragma once
// Value types shared by the phases of a scan and by everything that reads its results.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/MatchMode.h"

namespace tallowmere {

class ContentMemory;
class PictureDataSource;

// The options of one scan, copied when it starts and never changed while it runs.
struct ScanParameters {
    int64_t maxResults = 0;      // 0 means no limit
    int accuracy = 50;           // 50 Low, 5000 Moderate, 30000 High
    bool isCrashProtection = true;  // long loops reach the yield hook
    bool isSearchZeroByte = false;
    bool isSearchHidden = false;
    bool isSearchReadOnly = false;
    bool isCheckSubFolders = false;
    std::string filePattern;     // "*.BMP;*.GIF" (no trailing ';')
    std::shared_ptr<ContentMemory> memory;  // what earlier scans read; null: nothing is remembered
    MatchMode matchMode = MatchMode::Exact;
    // Which bytes of a photo are its picture, for MatchMode::Picture; null: files are compared whole.
    std::shared_ptr<const PictureDataSource> pictures;
    SimilarOptions similar;  // read when matchMode is Similar
};

// A folder of the walk; every entry ends with '/'.
struct FolderEntry {
    std::string path;
    bool isActive = true;
};

// Which file a path reaches (st_dev, st_ino): two paths with one identity are one file, and a
// file put in another's place has another identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool isKnown = false;
    bool operator==(const FileIdentity&) const = default;
};

// One collected file. Sizes are exact 64-bit byte counts; size, modification time and identity
// come from one stat, so that whatever later opens the file can tell whether it changed since.
struct FileEntry {
    std::string path;  // raw bytes as the file system gives them
    uint64_t size = 0;
    int64_t modifiedNs = 0;     // modification time, nanoseconds since the epoch
    uint32_t rootLength = 0;  // leading bytes of path that name its search root (0: none)
    uint32_t folder = 0;      // which folder of the walk holds it, from 1; 0: not known
    FileIdentity identity{};     // as the walk saw it
    int64_t changedNs = 0;       // status-change time (ctime), as modifiedNs: any write or touch moves it
};

// How the files of a duplicate group agree: byte for byte, only in their picture data (their
// metadata differs), or in how their pictures look. Every file of a group carries its group's value.
enum class GroupMatch { Identical, SamePicture, Similar };

// One file of a duplicate group; groups are numbered from 0 in the order their anchors are met.
struct DuplicateEntry {
    std::string path;
    uint64_t size = 0;
    int64_t group = 0;
    int64_t modifiedNs = 0;     // as in FileEntry
    uint32_t rootLength = 0;  // as in FileEntry: no link is followed below the root
    FileIdentity identity{};     // as in FileEntry
    GroupMatch match = GroupMatch::Identical;
    int similarity = 100;        // percent alike the group's first file, 0..100; 100 when byte-identical
    uint32_t width = 0;          // the picture's dimensions after orientation; 0 when unknown
    uint32_t height = 0;
};

// The stop request and the abort flag of a running scan. isStopRequested may be set from a
// signal handler or another thread, so it is atomic.
struct ScanControl {
    std::atomic<bool> isStopRequested{false};
    bool isAborted = false;
};

// Everything one scan builds and leaves behind for the results list.
struct ScanState {
    std::vector<FolderEntry> searchRoots;
    std::vector<FolderEntry> excludedFolders;
    std::vector<FileEntry> files;
    std::vector<DuplicateEntry> duplicates;
    ScanParameters parameters;
};

}  // namespace tallowmere
