#pragma once
// The program's quicksort of FileList by size. Its order of equal sizes decides which file of a
// group is met first, so the partition steps are fixed; only the bookkeeping around them is fast.

#include <cstdint>
#include <vector>

#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

void SwapFileEntries(std::vector<FileEntry>& files, int64_t a, int64_t b);

// Orders [first, last] around the size of its first entry; returns that entry's final index.
int64_t Partition(std::vector<FileEntry>& files, int64_t first, int64_t last);

// Sorts [first, last] in place. Reports the elapsed time now and then when an observer is given.
void Sort(std::vector<FileEntry>& files, int64_t first, int64_t last, const ScanClock& d,
          ScanObserver* observer = nullptr, bool isCrashProtection = false);

}  // namespace tallowmere
