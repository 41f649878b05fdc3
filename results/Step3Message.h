#pragma once
// The Step 3 status line: the files the scan collected, the rows, the space the unmanaged rows
// use, and the selected rows with their space.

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

// The caption RefreshStep3Message writes. totalFiles is F, the Step 2 figure as the scan left it.
std::string Step3MessageText(const std::string& totalFiles, const Step3Summary& summary, char decimalSeparator = '.');
std::string Step3MessageText(const std::string& totalFiles, const ResultList& list, char decimalSeparator = '.');

}  // namespace tallowmere
