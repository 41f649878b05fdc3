#pragma once
// The order of the results list: by group number, within a group by folder, and files of one
// folder that stood next to each other in duplicates by full path.

#include <cstddef>
#include <vector>

#include "scan/ScanTypes.h"

namespace tallowmere {

// Indexes into duplicates in results-list order.
std::vector<std::size_t> OrderDuplicateList(const std::vector<DuplicateEntry>& duplicates);

}  // namespace tallowmere
