#pragma once
// How tallowmere-scan writes file names and values in JSON: exact, as valid UTF-8.

#include <span>
#include <string>

#include "scan/ScanTypes.h"

namespace tallowmere {

// A JSON string. Bytes that are not part of valid UTF-8 become \udcXX escapes (one per byte), so
// the output is valid UTF-8 and the exact name can be recovered, as Python's surrogateescape does.
std::string JsonString(const std::string& text);

// A group's "match" value: "identical" when its files are byte for byte the same, "same picture"
// when only their picture data agree, "similar" when their pictures look alike.
std::string JsonGroupMatch(GroupMatch match);

// The lists of one group, its files in order: "files": [...], and after a scan for similar photos
// also "sizes" (bytes), "similarity" (percent alike the first file, 0 to 100) and "dimensions"
// ([width, height], [0, 0] when unknown), one entry a file in the order of "files".
std::string JsonGroupFiles(std::span<const DuplicateEntry* const> files, bool isSimilarScan);

}  // namespace tallowmere
