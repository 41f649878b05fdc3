#pragma once
// Clear Resolved Duplicates: removes the rows a file command dealt with and the last file of each
// group that has no duplicate left, then repaints the group bands. Group numbers keep their gaps.

#include <cstddef>

#include "results/ResultRow.h"

namespace tallowmere {

// Marks the lone unmanaged file of each group managed; returns how many it marked.
std::size_t MarkLoneFiles(ResultList& list);
// Removes the managed rows, the others keep their order; returns how many it removed. The
// focused row follows its row, or becomes none when its row went.
std::size_t RemoveManagedRows(ResultList& list);
// Cells 0 to 4 alternate by group from white at the first row; cells 5 to 7 keep their colour.
void RepaintBands(ResultList& list);

// The three steps in order; returns how many rows left the list.
std::size_t ClearResolved(ResultList& list);

}  // namespace tallowmere
