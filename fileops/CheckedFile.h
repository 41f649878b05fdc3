#pragma once
// Opening a listed file inside its folder and checking it is still the file the scan saw.

#include <sys/stat.h>

#include <string>

#include "fileops/FileOutcome.h"
#include "scan/UniqueFd.h"

namespace tallowmere {

struct CheckedFile {
    FileStatus status = FileStatus::Failed;  // Done when the file is open and as the scan saw it
    int error = 0;
    UniqueFd fd;
    struct stat info {};
};

// Opens name in folder with flags | O_NOFOLLOW and checks: a regular file, the scanned size and,
// when known, the scanned identity, modification time and pinned status-change time. Use O_PATH
// when the content is not read.
CheckedFile OpenCheckedFile(int folder, const std::string& name, const ScannedFile& expected, int flags);

// True while the name in folder is still the directory entry of the opened file.
bool IsSameEntry(int folder, const std::string& name, const struct stat& opened);

// True while the name in folder is the entry of the opened file and nothing was written to it or
// changed about it since: device, inode, size, modification and status-change time as before.
// Every write moves the status-change time, even one whose modification time is put back.
bool IsUntouchedEntry(int folder, const std::string& name, const struct stat& before);

int64_t ModifiedNs(const struct stat& info);
int64_t ChangedNs(const struct stat& info);

// A read-only file has its owner-write bit clear, whoever runs the program.
inline bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

}  // namespace tallowmere
