/*
 * Checks for duplicates and for ancestors in the Step 1 folder lists, and expands home-folder
 * paths as typed. Both checks first make the new path end with '/', then compare it byte for byte
 * with entries that already end with '/'.
 */
#include "setup/FolderListRules.h"

#include "scan/SearchRoots.h"

namespace tallowmere {

FolderCheck CheckSearchFolder(const std::vector<std::string>& entries, const std::string& path)
{
    const std::string normalised = NormalizeFolderPath(path);
    for (const auto& entry : entries) {
        if (entry == normalised) return FolderCheck::AlreadyListed;
    }
    return FolderCheck::Accepted;
}

FolderCheck CheckExcludeFolder(const std::vector<std::string>& entries, const std::string& path)
{
    const std::string normalised = NormalizeFolderPath(path);
    for (const auto& entry : entries) {
        if (entry == normalised) return FolderCheck::AlreadyListed;
        // An entry that is a prefix of the normalised path is an ancestor, as "/Photos/" for
        // "/Photos/Trips/". The first entry that matches decides the answer.
        if (entry.size() <= normalised.size() && normalised.compare(0, entry.size(), entry) == 0) {
            return FolderCheck::ExcludedByParent;
        }
    }
    return FolderCheck::Accepted;
}

std::string ExpandTypedPath(const std::string& typed, const std::string& homeFolder)
{
    if (typed == "~") return homeFolder;
    if (typed.starts_with("~/")) {
        // "~/x" under a home folder that ends with '/' (the root) must not give "//x".
        const bool homeEndsWithSlash = !homeFolder.empty() && homeFolder.back() == '/';
        // Home "/home/u" keeps the typed '/': "~/x" gives "/home/u/x"; home "/" gives "/x".
        return homeFolder + typed.substr(homeEndsWithSlash ? 2 : 1);
    }
    return typed;
}

}  // namespace tallowmere
