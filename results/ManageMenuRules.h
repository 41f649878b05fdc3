#pragma once
// Which items of the Manage menu are enabled when it opens: rule A from the Manage button, rule B
// from a mouse button on the results list.

#include <array>
#include <cstddef>

#include "results/ResultRow.h"

namespace tallowmere {

// The Manage items in menu order (separators left out).
enum class ManageItem : std::size_t {
    mnuOpenFolderFile,
    mnuRenameFile,
    mnuDeleteFile,
    mnuSelectAll,
    mnuSelectNone,
    mnuSelectAllDuplicates,
    mnuClearResolved,
    mnuExportSelectedFile,
    mnuExportClipboard,
    mnuExportTxt,
    mnuCopySelectedFiles,
    mnuMoveSelectedFilesFolder,
    mnuDeleteSelectedFiles,
    mnuSelectKeeping,  // the submenu of the keep rules
    mnuKeepOldest,
    mnuKeepNewest,
    mnuKeepLargestPicture,
    mnuKeepLargestFile,
    mnuKeepShortestPath,
    mnuReplaceWithHardLinks,
    mnuRestoreDeleted,
    mnuMarkNotDuplicates,
    mnuCompareWithFirst,
};
inline constexpr std::size_t kManageItemCount = 23;

class ManageItemsEnabled {
public:
    bool operator[](ManageItem item) const { return isEnabled_[static_cast<std::size_t>(item)]; }
    void Set(ManageItem item, bool isEnabled) { isEnabled_[static_cast<std::size_t>(item)] = isEnabled; }
    void SetAll(bool isEnabled) { isEnabled_.fill(isEnabled); }
    bool operator==(const ManageItemsEnabled&) const = default;

private:
    std::array<bool, kManageItemCount> isEnabled_{};
};

// Rule A: every item enabled while the list has rows, none when it is empty; "Compare with the
// First File of the Group" only when the focused row's group has another file to compare with.
ManageItemsEnabled ManageButtonRule(const ResultList& list);
// Rule B: as rule A, but "Rename this file", "Delete this file" and "Mark Group as Not Duplicates"
// only for an unmanaged focused row; with no focused row there is no file for them to act on.
// "Compare with the First File of the Group" as in rule A.
ManageItemsEnabled ListMouseRule(const ResultList& list);

}  // namespace tallowmere
