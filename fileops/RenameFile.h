#pragma once
// Renaming one listed file inside its own folder, never onto a taken name.

#include <string>

#include "fileops/FileOutcome.h"

namespace tallowmere {

// A name that stays in the folder: not empty, not "." or "..", no "/" and no NUL byte.
bool IsPlainFileName(const std::string& name);

// The typed text as it stands plus the file's extension: ("photo.jpg", "new.png") -> "new.png.jpg".
// A file name without "." has no extension to keep.
std::string RenamedFileName(const std::string& fileName, const std::string& typedName);

// Renames the file to newName in its own folder. BadName for a name IsPlainFileName refuses,
// NameTaken when anything exists under newName. Done gives the new full path as target.
FileOutcome RenameFile(const ScannedFile& file, const std::string& newName);

}  // namespace tallowmere
