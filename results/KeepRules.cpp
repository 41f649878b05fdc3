/*
 * Keeps one row per group under a keep rule and ticks the rest, and unticks rows under protected
 * folders. SelectDuplicatesKeeping cuts the list into runs of rows with equal group, and
 * SelectInGroup handles each run in two passes. The first pass uses IsBetter to find the kept row
 * among the unmanaged rows. The second pass writes isChecked for every row of the run.
 */
#include "results/KeepRules.h"

#include <tuple>

#include "fileops/ProtectedFolders.h"

namespace tallowmere {

namespace {

uint64_t PixelsOf(const std::vector<uint64_t>& pixels, std::size_t position)
{
    // Pixel counts shorter than the list read as 0. With the default empty vector, LargestPicture
    // therefore compares by size alone.
    return position < pixels.size() ? pixels[position] : 0;
}

// True when the row at candidate beats the row at kept under the rule; equal rows do not.
bool IsBetter(const ResultList& list, KeepRule rule, const std::vector<uint64_t>& pixels, std::size_t candidate,
              std::size_t kept)
{
    const ResultRow& a = list.rows[candidate];
    const ResultRow& b = list.rows[kept];
    switch (rule) {
    case KeepRule::Oldest: return a.modifiedNs < b.modifiedNs;
    case KeepRule::Newest: return a.modifiedNs > b.modifiedNs;
    case KeepRule::LargestPicture:
        // The pixel count decides first and the size breaks ties. For example, 12000000 px at 3 MB
        // against 12000000 px at 4 MB gives a smaller tuple, so the kept row stays.
        return std::tuple(PixelsOf(pixels, candidate), a.size) > std::tuple(PixelsOf(pixels, kept), b.size);
    case KeepRule::LargestFile: return a.size > b.size;
    case KeepRule::ShortestPath: return a.fullPath.size() < b.fullPath.size();
    }
    return false;
}

// Ticks the group of rows [begin, end) but for the file the rule keeps, or its protected files.
void SelectInGroup(ResultList& list, std::size_t begin, std::size_t end, KeepRule rule,
                   const std::vector<std::string>& protectedFolders, const std::vector<uint64_t>& pixels)
{
    bool hasProtected = false;
    bool hasKept = false;
    std::size_t kept = begin;
    // Managed rows are skipped, so they never become the kept row and never make hasProtected
    // true.
    for (std::size_t p = begin; p < end; ++p) {
        const ResultRow& row = list.rows[p];
        if (row.isManaged) continue;
        hasProtected = hasProtected || IsProtectedPath(protectedFolders, row.fullPath);
        // The first unmanaged row is taken as it comes. A later row replaces it only when strictly
        // better.
        if (!hasKept || IsBetter(list, rule, pixels, p, kept)) kept = p;
        hasKept = true;
    }
    for (std::size_t p = begin; p < end; ++p) {
        ResultRow& row = list.rows[p];
        const bool isProtected = IsProtectedPath(protectedFolders, row.fullPath);
        // When any unmanaged row is protected, every protected row stays unticked and the rule's
        // pick is ignored. If every row is managed, kept stays at begin, but no row is ticked
        // anyway.
        const bool isKept = hasProtected ? isProtected : p == kept;
        row.isChecked = !row.isManaged && !isKept;
    }
}

}  // namespace

void SelectDuplicatesKeeping(ResultList& list, KeepRule rule, const std::vector<std::string>& protectedFolders,
                             const std::vector<uint64_t>& pixels)
{
    // Rows of a group lie together.
    std::size_t begin = 0;
    // A run ends at the first change of group. A group whose rows are split into two runs would be
    // handled as two groups.
    while (begin < list.rows.size()) {
        std::size_t end = begin + 1;
        while (end < list.rows.size() && list.rows[end].group == list.rows[begin].group) ++end;
        SelectInGroup(list, begin, end, rule, protectedFolders, pixels);
        begin = end;
    }
}

void UntickProtected(ResultList& list, const std::vector<std::string>& protectedFolders)
{
    // With no protected folders no row can match, so the per-row path check is skipped.
    if (protectedFolders.empty()) return;
    for (ResultRow& row : list.rows) {
        if (IsProtectedPath(protectedFolders, row.fullPath)) row.isChecked = false;
    }
}

}  // namespace tallowmere
