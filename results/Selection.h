#pragma once
// The ticks and the "Managed" marks of the results list: the three marking commands of the
// Manage menu, the count of selected files and the marks the file commands set. Each is one
// pass over the rows.

#include <cstddef>
#include <cstdint>

#include "results/ResultRow.h"

namespace tallowmere {

// Select All ticks every row, managed rows too (their box is hidden and they never count).
void SelectAll(ResultList& list);
void SelectNone(ResultList& list);
// Unticks the first unmanaged row of each group (its original) and ticks every other row.
void SelectAllDuplicates(ResultList& list);

// S: the rows that are checked and unmanaged.
int64_t CountSelectedFiles(const ResultList& list);

// The check box of one row; false when the position is outside the list.
bool SetChecked(ResultList& list, std::size_t position, bool isChecked);
// A file command dealt with the row's file; false when the position is outside the list.
bool MarkManaged(ResultList& list, std::size_t position);

}  // namespace tallowmere
