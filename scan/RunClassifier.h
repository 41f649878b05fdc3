#pragma once
// Splits a run of files of one size into the classes of equal files.

#include <atomic>
#include <cstddef>
#include <vector>

#include "scan/ScanTypes.h"

namespace tallowmere {

class DescriptorShortage;
class FolderHandles;

// Files [begin, end) of one size S > 0. Returns the classes of two or more equal files, each as
// rising indexes into files; a file that cannot be read belongs to no class. Reads the deciding
// bytes a little at a time: files whose first bytes already differ from all others are dropped
// before the rest is read, and no byte is read twice. A file that cannot be opened for want of a
// descriptor is waited for, as a waiter of shortage, until a descriptor is free or cancel is set.
std::vector<std::vector<std::size_t>> ClassifyRun(const std::vector<FileEntry>& files, std::size_t begin,
                                                  std::size_t end, int accuracy, const std::atomic<bool>& cancel,
                                                  FolderHandles& folders, DescriptorShortage& shortage);

}  // namespace tallowmere
