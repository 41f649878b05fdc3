#pragma once
// Copying and moving one listed file into a folder. The file arrives under its own name or the
// first free numbered one (name(1).ext ... name(10000).ext); nothing in the folder is replaced,
// not even a file that appears while the name is chosen, because the target is created with
// O_CREAT | O_EXCL and a move renames with RENAME_NOREPLACE.

#include <functional>
#include <string>

#include "fileops/FileOutcome.h"

namespace tallowmere {

// Called after each block of a copy (at most 1 MiB) with the share done, 0 to 1; returning false
// cancels the copy. Leave empty when nobody listens.
using CopyProgress = std::function<bool(double fraction)>;

// Copies the file into folder, keeping its permission bits and modification time. A copy that
// does not arrive whole (full disk, read error, source changed, cancelled) is removed again.
// Done gives the copy's full path as target.
FileOutcome CopyFileToFolder(const ScannedFile& file, const std::string& folder, const CopyProgress& progress = {});

// Moves the file into folder: a rename on one mount, else a copy that is synced before the
// source is unlinked. A read-only source is refused (ReadOnly); a source that cannot be removed
// from its folder fails as Unremovable, and a source written to while it was copied as Changed:
// both stay where they are and their copy is removed. Done gives the new full path as target.
FileOutcome MoveFileToFolder(const ScannedFile& file, const std::string& folder, const CopyProgress& progress = {});

}  // namespace tallowmere
