#pragma once
// The two ways frmDelete offers to remove files.

namespace tallowmere {

enum class DeleteMode {
    Recycle,    // "recycle": to the desktop's Trash
    Permanent,  // "delete": unlinked at once
};

}  // namespace tallowmere
