#pragma once
// Batches of file operations for Step 3's selected rows. Each runs inline on the caller's thread
// and reports through the JobObserver: progress, a Yield after every file (and after every block
// of a long copy), a stop check between files and blocks. A failed file does not end the batch.
// The result holds one outcome per file, in the order given; files not reached after a stop are
// Cancelled.

#include <string>
#include <vector>

#include "fileops/FileOutcome.h"
#include "fileops/HardLinkReplace.h"
#include "fileops/JobObserver.h"
#include "fileops/Trash.h"

namespace tallowmere {

std::vector<FileOutcome> SendFilesToTrash(const std::vector<ScannedFile>& files, Trash& trash, JobObserver& observer);
std::vector<FileOutcome> DeleteFilesPermanently(const std::vector<ScannedFile>& files, JobObserver& observer);
// Files go one after the other, so two of one name get name.ext and name(1).ext.
std::vector<FileOutcome> CopyFilesToFolder(const std::vector<ScannedFile>& files, const std::string& folder,
                                           JobObserver& observer);
std::vector<FileOutcome> MoveFilesToFolder(const std::vector<ScannedFile>& files, const std::string& folder,
                                           JobObserver& observer);
std::vector<FileOutcome> ReplaceWithHardLinks(const std::vector<LinkReplacement>& replacements, JobObserver& observer);

}  // namespace tallowmere
