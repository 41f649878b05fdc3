#include "scan/SearchRoots.h"

#include <algorithm>

#include "scan/AsciiText.h"

namespace tallowmere {

namespace {

// Bytes above ASCII compare as unsigned, so they sort after the letters.
unsigned char LowerByte(char c) { return static_cast<unsigned char>(LowerAscii(c)); }

// Ascending without regard to ASCII letter case; texts equal but for case by exact bytes, so
// the order never depends on the order of the input.
bool FolderOrderLess(const std::string& a, const std::string& b)
{
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
    if (mismatch.first == a.end() && mismatch.second == b.end()) return a < b;
    if (mismatch.first == a.end()) return true;
    if (mismatch.second == b.end()) return false;
    return LowerByte(*mismatch.first) < LowerByte(*mismatch.second);
}

std::vector<FolderEntry> ActiveEntries(const std::vector<std::string>& paths)
{
    std::vector<FolderEntry> entries;
    entries.reserve(paths.size());
    for (const auto& path : paths) entries.push_back(FolderEntry{path, true});
    return entries;
}

}  // namespace

std::string NormalizeFolderPath(const std::string& path)
{
    if (!path.empty() && path.back() == '/') return path;
    return path + '/';
}

bool IsNewRoot(const std::string& path, const std::vector<std::string>& lstFoldersFinal)
{
    // Paths are compared exactly, as the file system names them. Both sides end with '/', so
    // "/Photos 2/" does not lie under "/Photos/".
    const std::string p = NormalizeFolderPath(path);
    for (const auto& kept : lstFoldersFinal) {
        const std::string k = NormalizeFolderPath(kept);
        if (p.compare(0, k.size(), k) == 0) return false;  // the same folder, or one under it
    }
    return true;
}

std::vector<std::string> SortFolderList(const std::vector<std::string>& lstFolders)
{
    std::vector<std::string> sorted = lstFolders;
    std::sort(sorted.begin(), sorted.end(), FolderOrderLess);
    return sorted;
}

std::vector<FolderEntry> BuildSearchRoots(const std::vector<std::string>& lstFolders, bool isCheckSubFolders)
{
    const std::vector<std::string> lstFoldersSort = SortFolderList(lstFolders);
    if (!isCheckSubFolders) return ActiveEntries(lstFoldersSort);

    // In sorted order a folder comes before every folder under it, so the kept roots are the
    // smallest set that covers the whole list.
    std::vector<std::string> lstFoldersFinal;
    for (const auto& path : lstFoldersSort) {
        if (IsNewRoot(path, lstFoldersFinal)) lstFoldersFinal.push_back(path);
    }
    return ActiveEntries(lstFoldersFinal);
}

std::vector<FolderEntry> BuildExclusions(const std::vector<std::string>& lstFoldersEx)
{
    return ActiveEntries(lstFoldersEx);
}

}  // namespace tallowmere
