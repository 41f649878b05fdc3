#pragma once
// Groups the user marked as not duplicates. Each file of such a group is remembered by device,
// inode, size and modification time, so a renamed or moved file is still known and a changed one
// is not. After the comparison, a group whose files all belong to one marked group is left out of
// the results; a group that gained a file the user never judged comes back.

#include <compare>
#include <optional>
#include <cstdint>
#include <vector>

#include "scan/ScanTypes.h"

namespace tallowmere {

struct FileKey {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    auto operator<=>(const FileKey&) const = default;
};

using MarkedGroup = std::vector<FileKey>;

// The key of a listed file; nothing for a file whose identity the scan did not record.
std::optional<FileKey> KeyOf(const DuplicateEntry& entry);

// Leaves out every group whose files all lie in one marked group, keeping the others in their
// order and numbering them again from 0 without gaps.
void LeaveOutMarkedGroups(std::vector<DuplicateEntry>& duplicates, const std::vector<MarkedGroup>& marked);

}  // namespace tallowmere
