#pragma once
// Turns the duplicates of the last scan into the rows of the results list: ordered by group
// and folder, banded by group, every file but the first of each group ticked.

#include <functional>
#include <vector>

#include "results/ResultRow.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

// Told the whole percentage of the load each time it moves (50 once ordered, 100 at the end).
using LoadProgress = std::function<void(int percent)>;

// The rows of duplicates in results order, unmanaged, after Select All Duplicates; no row is
// focused. The "Size" texts use the given decimal separator.
ResultList BuildResultList(const std::vector<DuplicateEntry>& duplicates, char decimalSeparator = '.',
                           const LoadProgress& progress = {});

}  // namespace tallowmere
