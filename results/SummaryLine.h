#pragma once
// The summary line of Step 3: the files the scan collected, the rows, the space the unmanaged
// rows use, and the selected rows with their space. Plain C++, for the window and the command line.

#include <cstdint>
#include <string>

#include "results/ResultRow.h"

namespace tallowmere {

struct Step3Summary {
    int64_t rowCount = 0;         // R, managed rows included
    uint64_t unmanagedBytes = 0;  // U
    int64_t selectedCount = 0;    // S
    uint64_t selectedBytes = 0;   // Z
};

// R, U, S and Z in one pass; byte counts are added exactly.
Step3Summary SummariseResults(const ResultList& list);

// The line RefreshStep3Message shows. totalFiles is F, the Step 2 figure as the scan left it.
std::string SummaryLineText(const std::string& totalFiles, const Step3Summary& summary, char decimalSeparator = '.');
std::string SummaryLineText(const std::string& totalFiles, const ResultList& list, char decimalSeparator = '.');

}  // namespace tallowmere
