/*
 * Deletes a listed file once it is checked to be the file the scan saw.
 */
#include "fileops/DeleteFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileops/CheckedFile.h"
#include "fileops/NoFollowPath.h"

namespace tallowmere {

FileOutcome SendToRecycleBin(const ScannedFile& file, Trash& trash)
{
    return trash.Send(file);
}

FileOutcome DeleteFilePermanently(const ScannedFile& file)
{
    const FileLocation location = LocateFile(file.path, file.rootLength);
    if (!location.folder.IsOpen()) return Failure(StatusFromError(location.error), location.error);
    const int folder = location.folder.Get();
    // With O_PATH the file is only stat'ed, not read, and a link at the name is refused as not
    // regular.
    const CheckedFile opened = OpenCheckedFile(folder, location.name, file, O_PATH);
    if (opened.status != FileStatus::Done) return Failure(opened.status, opened.error);
    if (IsReadOnly(opened.info)) return Failure(FileStatus::ReadOnly);
    // Checked again right before unlinking, since unlinkat acts on the name, which may by now
    // point to another file.
    if (!IsSameEntry(folder, location.name, opened.info)) return Failure(FileStatus::Changed);
    if (::unlinkat(folder, location.name.c_str(), 0) != 0) return Failure(StatusFromError(errno), errno);
    return {FileStatus::Done, 0, {}};
}

}  // namespace tallowmere
