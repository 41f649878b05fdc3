#pragma once
// A rename that never replaces the target: renameat2 with RENAME_NOREPLACE, or where the file
// system lacks it, link then unlink. Plain rename(2) would silently replace a taken name.

#include <string>

namespace tallowmere {

// Returns 0, or the errno: EEXIST when the target name is taken, EXDEV across mounts.
int RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to);

}  // namespace tallowmere
