#pragma once
// What a file operation is given (the file as the scan saw it) and what it gives back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "scan/ScanTypes.h"

namespace tallowmere {

// A file as the scan listed it. The operation fails when the file found there differs.
struct ScannedFile {
    std::string path;                      // absolute, raw bytes
    uint64_t size = 0;
    std::optional<int64_t> modifiedNs;     // modification time in ns since the epoch; unchecked when unknown
    std::size_t rootLength = 0;            // leading bytes naming the search root, which may be a link
    FileIdentity identity{};               // device and inode the walk saw; unchecked when unknown
    std::optional<int64_t> changedNs{};    // status-change time in ns, set once the file was compared again
};

enum class FileStatus {
    Done,
    Missing,    // the file or a folder of its path is gone
    Changed,    // a link on the path, not a regular file, or another identity, size or time than the scan saw
    ReadOnly,   // owner-write bit clear: permanent deletion and moving refuse it
    Unremovable,  // a move: the file cannot be removed from its folder (no write access there, read-only mount)
    NameTaken,  // the new name exists, or all numbered names are taken
    BadName,    // the new name is empty, ".", "..", or holds "/" or a NUL byte
    NoTrash,    // no usable Trash for the file's file system
    Failed,     // the system refused: permission, full disk, read error (see error)
    Cancelled,  // the job was stopped before this file was finished; nothing of it is left behind
};

struct FileOutcome {
    FileStatus status = FileStatus::Failed;
    int error = 0;        // errno behind Failed (and others where known), 0 otherwise
    std::string target;   // where the file now is (Trash, copy or new name) when Done

    bool Succeeded() const { return status == FileStatus::Done; }
};

inline FileOutcome Failure(FileStatus status, int error = 0) { return {status, error, {}}; }

}  // namespace tallowmere
