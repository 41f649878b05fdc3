#pragma once
// File names in text that people read (the exported list, the command line's output). A name that
// could fake or reorder a line on screen is quoted as ls quotes it; every other name stays
// byte-exact, bytes that are not UTF-8 included.

#include <string>

namespace tallowmere {

// The path as it stands unless it holds a control character (bytes 0x00-0x1F and 0x7F, and the
// UTF-8 of U+0080-U+009F) or a character that breaks or reorders a line on screen (U+2028,
// U+2029, U+202A-U+202E, U+2066-U+2069). Such a path becomes $'...': \n, \t, \r, \\ and \'
// escapes, and \xHH for each byte of any other of those characters; all other bytes stay raw.
std::string QuotedPath(const std::string& path);

}  // namespace tallowmere
