#include "scan/DuplicateOrder.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

namespace tallowmere {

namespace {

// The sort key of one row: the group as a number (a zero-padded text would put group 1000000
// before group 999999), then the folder, or the full path where the neighbour rule applied. The
// texts are views into the entries' paths, so ordering a long list takes little memory.
struct SortKey {
    int64_t group = 0;
    std::string_view text;

    bool operator<(const SortKey& other) const
    {
        if (group != other.group) return group < other.group;
        return text < other.text;
    }
};

// The folder part of a path, as GetFolderPath gives it: up to and including the last '/'.
std::string_view FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
}

}  // namespace

std::vector<std::size_t> OrderDuplicateList(const std::vector<DuplicateEntry>& duplicates)
{
    std::vector<SortKey> keys;
    keys.reserve(duplicates.size());
    for (const auto& entry : duplicates) keys.push_back(SortKey{entry.group, FolderOf(entry.path)});

    // Neighbours of one group in one folder are ordered by their full paths.
    for (std::size_t i = 1; i < duplicates.size(); ++i) {
        const bool isSameGroup = duplicates[i].group == duplicates[i - 1].group;
        if (!isSameGroup || FolderOf(duplicates[i].path) != FolderOf(duplicates[i - 1].path)) continue;
        keys[i].text = duplicates[i].path;
        keys[i - 1].text = duplicates[i - 1].path;
    }
    // A group of similar photos keeps the photo the others were measured against first.
    for (std::size_t i = 0; i < duplicates.size(); ++i) {
        const bool isFirstOfGroup = i == 0 || duplicates[i].group != duplicates[i - 1].group;
        if (isFirstOfGroup && duplicates[i].match == GroupMatch::Similar) keys[i].text = std::string_view();
    }

    std::vector<std::size_t> order(duplicates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace tallowmere
