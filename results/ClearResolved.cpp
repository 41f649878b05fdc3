/*
 * Clears resolved duplicates from a result list in which the rows of one group lie next to each
 * other. ClearResolved marks each group's lone unmanaged file, compacts away all managed rows and
 * repaints the bands, in that order. Marking first lets lone files leave in the same pass.
 * Repainting last colours the groups that have become neighbours.
 */
#include "results/ClearResolved.h"

namespace tallowmere {

namespace {

// The end of the group that starts at or runs through position.
std::size_t GroupEnd(const ResultList& list, std::size_t position)
{
    // The rows of one group are contiguous, so the scan stops at the first row of another group.
    const int64_t group = list.rows[position].group;
    std::size_t end = position + 1;
    while (end < list.rows.size() && list.rows[end].group == group) ++end;
    return end;
}

}  // namespace

std::size_t MarkLoneFiles(ResultList& list)
{
    // Each group is counted once, from its first unmanaged row, so the pass stays linear.
    std::size_t marked = 0;
    std::size_t position = 0;
    while (position < list.rows.size()) {
        const std::size_t end = GroupEnd(list, position);
        std::size_t unmanaged = 0;
        std::size_t last = position;
        for (std::size_t p = position; p < end; ++p) {
            if (list.rows[p].isManaged) continue;
            ++unmanaged;
            last = p;
        }
        // Only a group with exactly one unmanaged row is touched; managed, unmanaged, managed
        // marks the middle row. Groups with none or several unmanaged rows stay as they are.
        if (unmanaged == 1) {
            list.rows[last].isManaged = true;
            ++marked;
        }
        position = end;
    }
    return marked;
}

std::size_t RemoveManagedRows(ResultList& list)
{
    const bool hadFocus = list.HasFocusedRow();
    // Read only when hadFocus is true, so a cast of -1 is never used.
    const auto focused = static_cast<std::size_t>(list.focusedRow);
    int64_t newFocus = -1;
    std::size_t kept = 0;
    for (std::size_t p = 0; p < list.rows.size(); ++p) {
        if (list.rows[p].isManaged) continue;
        if (hadFocus && p == focused) newFocus = static_cast<int64_t>(kept);
        // Kept rows move down in order. With rows 0–4, rows 1 and 3 managed and the focus on 4,
        // the focus becomes 2.
        if (kept != p) list.rows[kept] = std::move(list.rows[p]);
        ++kept;
    }
    const std::size_t removed = list.rows.size() - kept;
    list.rows.erase(list.rows.begin() + static_cast<std::ptrdiff_t>(kept), list.rows.end());
    list.focusedRow = newFocus;
    return removed;
}

void RepaintBands(ResultList& list)
{
    bool hasGroup = false;
    int64_t group = 0;
    BandColour band = BandColour::Blue;
    for (ResultRow& row : list.rows) {
        if (!hasGroup || row.group != group) {
            hasGroup = true;
            group = row.group;
            // The band flips at each new group; starting from Blue, the first group is White.
            band = band == BandColour::Blue ? BandColour::White : BandColour::Blue;
        }
        row.visibleBand = band;
    }
}

std::size_t ClearResolved(ResultList& list)
{
    MarkLoneFiles(list);
    const std::size_t removed = RemoveManagedRows(list);
    RepaintBands(list);
    return removed;
}

}  // namespace tallowmere
