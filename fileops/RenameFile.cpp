/*
 * Renames a listed file inside its own folder: the new name is checked, the folder is reached
 * without links below the search root, the file is opened again and compared with what the scan
 * saw, and only then does RenameNoReplace act on the folder descriptor.
 */
#include "fileops/RenameFile.h"

#include <fcntl.h>

#include "fileops/CheckedFile.h"
#include "fileops/NameHelpers.h"
#include "fileops/NoFollowPath.h"
#include "fileops/RenameNoReplace.h"

namespace tallowmere {

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string RenamedFileName(const std::string& fileName, const std::string& typedName)
{
    // ("a.b.jpg", "new") gives "new.jpg"; ("notes", "new") stays "new".
    const bool hasExtension = fileName.find('.') != std::string::npos;
    return hasExtension ? typedName + GetExtension(fileName) : typedName;
}

FileOutcome RenameFile(const ScannedFile& file, const std::string& newName)
{
    if (!IsPlainFileName(newName)) return Failure(FileStatus::BadName);
    const FileLocation location = LocateFile(file.path, file.rootLength);
    if (!location.folder.IsOpen()) return Failure(StatusFromError(location.error), location.error);
    const int folder = location.folder.Get();
    const CheckedFile opened = OpenCheckedFile(folder, location.name, file, O_PATH);
    if (opened.status != FileStatus::Done) return Failure(opened.status, opened.error);
    // Fails as Changed unless IsSameEntry accepts the name's current entry against the opened
    // file's info.
    if (!IsSameEntry(folder, location.name, opened.info)) return Failure(FileStatus::Changed);
    const int error = RenameNoReplace(folder, location.name, folder, newName);
    if (error == EEXIST) return Failure(FileStatus::NameTaken, error);
    if (error != 0) return Failure(StatusFromError(error), error);
    // The new path is built from the scanned path's folder text, not from the kernel's path.
    return {FileStatus::Done, 0, GetFolderPath(file.path) + newName};
}

}  // namespace tallowmere
