#pragma once
// Name helpers on path texts; '/' is the only separator, letter case is kept.

#include <string>

namespace tallowmere {

std::string GetFileName(const std::string& path);    // "/p/a.b.jpg" -> "a.b.jpg"; "" without '/'
std::string GetFolderPath(const std::string& path);  // "/p/a.b.jpg" -> "/p/"; "" without '/'
std::string GetExtension(const std::string& text);   // "a.b.jpg" -> ".jpg"
std::string GetBaseName(const std::string& name);    // "/p/a.b.jpg" -> "a.b"

}  // namespace tallowmere
