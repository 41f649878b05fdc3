#pragma once
// Splits runs of files of one size into the classes of equal files.

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "scan/ScanTypes.h"

namespace tallowmere {

class ContentMemory;
class DescriptorShortage;
class FolderHandles;

struct PictureData;

// Files [begin, end) of the ordered list, all of one size (of picture data, when pictures are given).
struct SizeRun {
    std::size_t begin;
    std::size_t end;
};

// The classes of two or more equal files of one run, each as rising indexes into the files, in
// the order of their first files.
using RunClasses = std::vector<std::vector<std::size_t>>;

// Classifies runs of files of one size S > 0 together: their first bytes are asked of the kernel
// for all files before any is waited for, so a cold disk has many reads to serve at once. A file
// that cannot be read belongs to no class. Files whose first bytes already differ from all others
// are dropped before the rest is read, and no byte is read twice. A file that cannot be opened for
// want of a descriptor is waited for, as a waiter of shortage, until one is free or cancel is set.
// With a memory of earlier scans, a file whose key is unchanged is not read for what the memory
// knows of it, what is read is remembered, and files not all read byte by byte together are
// declared equal on the digest of their whole signature only. Returns the classes of each run, in
// the order of runs. With pictures (one per file), the files of a run have picture data of one
// length, and that data is compared in place of the whole file (scan/PictureReading.h); the memory,
// which knows whole files only, is then not used.
std::vector<RunClasses> ClassifyRuns(const std::vector<FileEntry>& files, std::span<const SizeRun> runs, int accuracy,
                                     const std::atomic<bool>& cancel, FolderHandles& folders,
                                     DescriptorShortage& shortage, ContentMemory* memory,
                                     const std::vector<PictureData>* pictures = nullptr);

}  // namespace tallowmere
