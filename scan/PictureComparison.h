#pragma once
// What "Same picture" adds to the comparison: files are put together by their picture data's
// format and length instead of their size, and each group found says whether its files are also
// byte-identical.

#include <atomic>
#include <cstddef>
#include <vector>

#include "scan/PictureData.h"
#include "scan/RunClassifier.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

class FolderHandles;

// The files of runs of two or more with an equal key (format, picture-data length), in key order;
// files of one key keep their order in the list. Whole files have their size as length, so they
// stand as in a byte scan, and empty files form the first run.
struct PictureRuns {
    std::vector<FileEntry> files;
    std::vector<PictureData> pictures;  // of each of files
    std::vector<SizeRun> runs;          // into files
    std::vector<std::size_t> starts;    // where each run starts among all the files in key order
};

PictureRuns RunsOfEqualPicture(const std::vector<FileEntry>& files, std::vector<PictureData> pictures);

// Identical when every file of the class has the first one's size and the same deciding bytes at
// the accuracy (scan/FileReading DecidingBytesEqual), each opened as the comparison opens it; else
// SamePicture, also when a file cannot be opened again or cancel is set.
GroupMatch MatchOfClass(const PictureRuns& compared, const std::vector<std::size_t>& members, int accuracy,
                        FolderHandles& folders, const std::atomic<bool>& cancel);

}  // namespace tallowmere
