#pragma once
// How tallowmere-scan writes file names: exact in JSON, unmistakable in the text layout.

#include <string>

namespace tallowmere {

// A JSON string. Bytes that are not part of valid UTF-8 become \udcXX escapes (one per byte), so
// the output is valid UTF-8 and the exact name can be recovered, as Python's surrogateescape does.
std::string JsonString(const std::string& text);

// The path as it stands when it holds no control character; otherwise quoted as ls does,
// $'...' with \n, \t, \\, \' and \xHH escapes, so a line break in a name cannot start a new line.
std::string QuotedPath(const std::string& path);

}  // namespace tallowmere
