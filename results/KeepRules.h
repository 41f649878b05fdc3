#pragma once
// "Select Duplicates, Keeping": in each group one file stays, the one the rule keeps, and every
// other file is ticked. Ties go to the first in list order. Files under a protected folder are
// never ticked: a group that holds any keeps them all and ticks the rest.

#include <cstdint>
#include <string>
#include <vector>

#include "results/ResultRow.h"

namespace tallowmere {

enum class KeepRule { Oldest, Newest, LargestPicture, LargestFile, ShortestPath };

// pixels: for LargestPicture, each row's pixel count (0 when unknown), one per row; ties then go
// by file size. Managed rows are left unticked and never kept.
void SelectDuplicatesKeeping(ResultList& list, KeepRule rule, const std::vector<std::string>& protectedFolders,
                             const std::vector<uint64_t>& pixels = {});

// Unticks every row under a protected folder (after Select All and Select All Duplicates).
void UntickProtected(ResultList& list, const std::vector<std::string>& protectedFolders);

}  // namespace tallowmere
