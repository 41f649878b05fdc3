#pragma once
// Comparison and grouping: files of one size are equal when their bytes agree at the positions
// that the accuracy decides; groups are the classes of equal files.

#include <cstdint>
#include <vector>

#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

// The 1-based byte positions that decide equality of two files of size S (S > 0), in the order
// they are compared: sampled positions then 1..D' when S >= accuracy, else 1..S.
std::vector<uint64_t> DecidingPositions(uint64_t S, int accuracy);

// Reference test of two files, one positioned read per byte; slow, for tests and checks.
bool FilesEqual(const FileEntry& a, const FileEntry& b, int accuracy, bool isSearchZeroByte);

// Fills duplicates group by group from files ordered by size; ends at once when the scan is
// already aborted, and at a confirmed stop.
void GroupEqualFiles(const std::vector<FileEntry>& files, const ScanParameters& parameters, ScanControl& control,
                     ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates);

// Orders files by size, then GroupEqualFiles.
void FindDuplicates(std::vector<FileEntry>& files, const ScanParameters& parameters, ScanControl& control,
                    ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates);

}  // namespace tallowmere
