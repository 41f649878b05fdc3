#pragma once
// The journal of the last batch sent to the Trash, so that "Restore Last Deleted Files" can put it
// back, also after the program was restarted. It lives in the data folder (DataFolder.h), is
// written whole or not at all, and holds for each file where it lies in the Trash, its original
// path and its identity. A restore moves a file back only while its original path is free: it
// never replaces anything there, and a file whose path is taken again stays in the Trash.

#include <cstddef>
#include <string>
#include <vector>

#include "fileops/FileOutcome.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

struct TrashedFile {
    std::string trashPath;     // the file in the Trash's files/ folder
    std::string originalPath;  // where it was
    std::size_t rootLength = 0;  // leading bytes of originalPath naming the search root (a link may be there)
    FileIdentity identity{};     // device and inode; a rename into the Trash keeps them
};

// DataFolderPath() + "last-trash"; "" when there is no data folder.
std::string RestoreJournalPath();

// Replaces the journal with these files; an empty list empties it. Returns 0 or an errno.
int WriteRestoreJournal(const std::string& journalPath, const std::vector<TrashedFile>& files);
// After a batch sent to the Trash: the journal holds the files that went (outcome Done, its target
// the path in the Trash) in place of the earlier batch; a batch where none went leaves it alone.
int RecordTrashBatch(const std::string& journalPath, const std::vector<ScannedFile>& files,
                     const std::vector<FileOutcome>& outcomes);
// The files of the journal; a missing or damaged journal (or line) reads as none.
std::vector<TrashedFile> ReadRestoreJournal(const std::string& journalPath);

struct RestoreResult {
    std::vector<std::string> restored;  // original paths, back in place
    std::size_t pathTaken = 0;          // left in the Trash: their path holds another file again
    std::size_t failed = 0;             // gone from the Trash, changed there, or refused by the system
};

// Restores the journal's files; those left because their path is taken stay in the journal for
// another try, the rest leave it.
RestoreResult RestoreLastTrashed(const std::string& journalPath);

}  // namespace tallowmere
