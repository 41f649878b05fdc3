#pragma once
// The .trashinfo file that freedesktop.org desktops read to restore a file from the Trash.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tallowmere {

// Escapes every byte but letters, digits, "/" and -_.!~*'() as %XX (upper-case hex).
std::string PercentEncodePath(const std::string& path);
// The bytes again; nothing when a '%' is not followed by two hex digits.
std::optional<std::string> PercentDecodePath(std::string_view encoded);

// "[Trash Info]", "Path=" the encoded path, "DeletionDate=" the local time as YYYY-MM-DDThh:mm:ss.
std::string FormatTrashInfo(const std::string& path, std::time_t deletionTime);

}  // namespace tallowmere
