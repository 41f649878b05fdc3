#pragma once
// How tallowmere-scan writes file names in JSON: exact, as valid UTF-8.

#include <string>

namespace tallowmere {

// A JSON string. Bytes that are not part of valid UTF-8 become \udcXX escapes (one per byte), so
// the output is valid UTF-8 and the exact name can be recovered, as Python's surrogateescape does.
std::string JsonString(const std::string& text);

}  // namespace tallowmere
