#pragma once
// Removing one listed file: to the Trash, or permanently.

#include "fileops/FileOutcome.h"
#include "fileops/Trash.h"

namespace tallowmere {

// Sends the file to the Trash of its file system; a file that cannot go there stays in place.
FileOutcome SendToRecycleBin(const ScannedFile& file, Trash& trash);

// Unlinks the file directly. A read-only file (owner-write bit clear) is refused.
FileOutcome DeleteFilePermanently(const ScannedFile& file);

}  // namespace tallowmere
