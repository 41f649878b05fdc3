/*
 * Turns the protected folders setting, a ';'-separated list, into folder paths each ending with
 * '/' and back, and tests a path against them by byte prefix.
 */
#include "fileops/ProtectedFolders.h"

#include <algorithm>

namespace tallowmere {

bool IsProtectedPath(const std::vector<std::string>& folders, std::string_view path)
{
    return std::any_of(folders.begin(), folders.end(), [path](const std::string& folder) {
        // A folder without its closing '/' would also protect its siblings that begin alike.
        return !folder.empty() && folder.back() == '/' && path.starts_with(folder);
    });
}

std::vector<std::string> ParseProtectedFolders(std::string_view value)
{
    std::vector<std::string> folders;
    while (!value.empty()) {
        const std::size_t semicolon = value.find(';');
        // With no ';' left, substr takes the rest of the value.
        std::string folder(value.substr(0, semicolon));
        value = semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
        // ";;" and a trailing ';' give empty parts, skipped here.
        if (folder.empty()) continue;
        // "/a;/b/" gives "/a/" and "/b/".
        if (folder.back() != '/') folder += '/';
        // A folder given twice, with or without its '/', is kept once, in its first place.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    return folders;
}

std::string ProtectedFoldersValue(const std::vector<std::string>& folders)
{
    std::string value;
    for (const std::string& folder : folders) {
        if (!value.empty()) value += ';';
        value += folder;
    }
    return value;
}

}  // namespace tallowmere
