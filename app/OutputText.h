#pragma once
// How tallowmere-scan writes file names and values in JSON: exact, as valid UTF-8.

#include <string>

#include "scan/ScanTypes.h"

namespace tallowmere {

// A JSON string. Bytes that are not part of valid UTF-8 become \udcXX escapes (one per byte), so
// the output is valid UTF-8 and the exact name can be recovered, as Python's surrogateescape does.
std::string JsonString(const std::string& text);

// A group's "match" value: "identical" when its files are byte for byte the same, "same picture"
// when only their picture data agree.
std::string JsonGroupMatch(GroupMatch match);

}  // namespace tallowmere
