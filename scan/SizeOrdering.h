#pragma once
// The program's quicksort of files by size. Its order of equal sizes decides which file of a
// group is met first, so the partition steps are fixed; only the bookkeeping around them is fast,
// and the depth of the partitioning is bounded.

#include <cstdint>
#include <vector>

#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

void SwapFileEntries(std::vector<FileEntry>& files, int64_t a, int64_t b);

// Orders [first, last] around the size of its first entry; returns that entry's final index.
int64_t Partition(std::vector<FileEntry>& files, int64_t first, int64_t last);

// With an observer, the elapsed time is reported after every so many partition steps.
inline constexpr uint64_t kPartitionsPerReport = 4096;

// Sorts [first, last] in place with the partition steps. Where they would take quadratic time (sizes
// rising or falling in walk order), a range deeper than about twice the logarithm of the length is
// finished by a stable sort by size. Reports the elapsed time at the start, now and then, and at the end.
void Sort(std::vector<FileEntry>& files, int64_t first, int64_t last, const ScanClock& d,
          ScanObserver* observer = nullptr, bool isCrashProtection = false);

// Sorts the whole files, reporting to the observer.
void OrderBySize(std::vector<FileEntry>& files, const ScanParameters& parameters, ScanObserver& observer,
                 const ScanClock& clock);

}  // namespace tallowmere
