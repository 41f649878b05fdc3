#pragma once
// Free names for a file put into a folder: name.ext, then name(1).ext up to name(10000).ext.

#include <string>

namespace tallowmere {

constexpr int kMaxFileNumber = 10000;

// The name with "(n)" before its extension: "a.b.jpg", 2 -> "a.b(2).jpg".
// A name without "." keeps all of it as the base and gets no extension: "abc", 1 -> "abc(1)".
std::string NumberedFileName(const std::string& fileName, int number);

// The path itself when nothing is at it, else the first free numbered variant, else "".
// A folder or a link (even a dangling one) of that name counts as taken.
std::string MakeUniqueFileName(const std::string& path);

}  // namespace tallowmere
