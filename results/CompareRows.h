#pragma once
// Which two rows "Compare with the First File of the Group" shows: the focused row's file and the
// first file of its group. Only files still in place (unmanaged rows) take part.

#include <cstddef>
#include <optional>

#include "results/ResultRow.h"

namespace tallowmere {

struct ComparedRows {
    std::size_t other = 0;  // the focused row, or the group's second file when the focus is on the first
    std::size_t first = 0;  // the group's first unmanaged row
};

// Nothing when there is no unmanaged focused row or its group holds no other unmanaged file.
std::optional<ComparedRows> RowsToCompare(const ResultList& list);

}  // namespace tallowmere
