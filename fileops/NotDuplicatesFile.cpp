/*
 * Stores groups of files marked as not duplicates as text lines. KeyText and ParseKey turn one
 * FileKey into "device:inode:size:time" and back, and GroupLine and ParseGroup do the same for a
 * whole group as space-separated keys. Adding a group reads every current group, writes them out
 * again with the new one appended and replaces the file whole; forgetting deletes the file.
 */
#include "fileops/NotDuplicatesFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fileops/AtomicWrite.h"
#include "fileops/DataFolder.h"

namespace tallowmere {

namespace {

std::string KeyText(const FileKey& key)
{
    // device 2049, inode 17, size 4096, time 5 gives "2049:17:4096:5".
    return std::to_string(key.device) + ':' + std::to_string(key.inode) + ':' + std::to_string(key.size) + ':' +
           std::to_string(key.modifiedNs);
}

std::optional<FileKey> ParseKey(const std::string& text)
{
    FileKey key;
    char a = 0;
    char b = 0;
    char c = 0;
    std::istringstream in(text);
    if (!(in >> key.device >> a >> key.inode >> b >> key.size >> c >> key.modifiedNs)) return std::nullopt;
    // Each separator must be ':' and nothing may follow, so "1:2:3:4x" is refused.
    if (a != ':' || b != ':' || c != ':' || in.peek() != EOF) return std::nullopt;
    return key;
}

std::optional<MarkedGroup> ParseGroup(const std::string& line)
{
    MarkedGroup group;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const std::optional<FileKey> key = ParseKey(word);
        // One bad key drops the whole line.
        if (!key) return std::nullopt;
        group.push_back(*key);
    }
    // Sorting makes the same files read alike in any order; a line of fewer than two keys, an
    // empty one included, is no group.
    std::sort(group.begin(), group.end());
    if (group.size() < 2) return std::nullopt;
    return group;
}

std::string GroupLine(const MarkedGroup& group)
{
    std::string line;
    for (const FileKey& key : group) {
        if (!line.empty()) line += ' ';
        line += KeyText(key);
    }
    return line + '\n';
}

}  // namespace

std::string NotDuplicatesPath()
{
    const std::string folder = DataFolderPath();
    return folder.empty() ? std::string() : folder + "not-duplicates";
}

std::vector<MarkedGroup> ReadNotDuplicates(const std::string& path)
{
    std::vector<MarkedGroup> groups;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A missing or unreadable file fails the first getline, giving no groups.
    while (std::getline(in, line)) {
        if (std::optional<MarkedGroup> group = ParseGroup(line)) groups.push_back(std::move(*group));
    }
    return groups;
}

int AddNotDuplicates(const std::string& path, MarkedGroup group)
{
    if (path.empty()) return ENOENT;
    if (group.size() < 2) return EINVAL;
    // Sorted so the stored line has the order ParseGroup produces; a group already stored is
    // written a second time.
    std::sort(group.begin(), group.end());
    std::string text;
    // Only lines that parse are kept, so damaged lines vanish at this rewrite.
    for (const MarkedGroup& marked : ReadNotDuplicates(path)) text += GroupLine(marked);
    text += GroupLine(group);
    if (const int error = MakeFolderFor(path); error != 0) return error;
    return WriteFileAtomically(path, {text});
}

int ForgetNotDuplicates(const std::string& path)
{
    if (path.empty()) return ENOENT;
    // A missing file already means no marked groups, so ENOENT counts as success.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
    return errno;
}

}  // namespace tallowmere
