#include "scan/ResultOrder.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "fileops/NameHelpers.h"

namespace tallowmere {

namespace {

// The sort key of one row: the group as a number (a zero-padded text would put group 1000000
// before group 999999), then the folder, or the full path where the neighbour rule applied.
struct SortKey {
    int64_t group = 0;
    std::string text;

    bool operator<(const SortKey& other) const
    {
        if (group != other.group) return group < other.group;
        return text < other.text;
    }
};

}  // namespace

std::vector<std::size_t> OrderDuplicateList(const std::vector<DuplicateEntry>& DuplicateList)
{
    std::vector<std::string> folders;
    std::vector<SortKey> keys;
    folders.reserve(DuplicateList.size());
    keys.reserve(DuplicateList.size());
    for (const auto& entry : DuplicateList) {
        folders.push_back(GetFolderPath(entry.strPath));
        keys.push_back(SortKey{entry.lngGroup, folders.back()});
    }

    // Neighbours of one group in one folder are ordered by their full paths.
    for (std::size_t i = 1; i < DuplicateList.size(); ++i) {
        if (DuplicateList[i].lngGroup != DuplicateList[i - 1].lngGroup || folders[i] != folders[i - 1]) continue;
        keys[i].text = DuplicateList[i].strPath;
        keys[i - 1].text = DuplicateList[i - 1].strPath;
    }

    std::vector<std::size_t> order(DuplicateList.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace tallowmere
