/*
 * Picks the focused file and its group's first unmanaged file for the compare view. It walks back
 * to the group's start and collects at most two unmanaged rows from there.
 */
#include "results/CompareRows.h"

#include <vector>

namespace tallowmere {

std::optional<ComparedRows> RowsToCompare(const ResultList& list)
{
    if (!list.HasFocusedRow()) return std::nullopt;
    const auto focused = static_cast<std::size_t>(list.focusedRow);
    if (list.rows[focused].isManaged) return std::nullopt;
    const int64_t group = list.rows[focused].group;

    std::size_t begin = focused;
    while (begin > 0 && list.rows[begin - 1].group == group) --begin;
    std::vector<std::size_t> unmanaged;
    for (std::size_t p = begin; p < list.rows.size() && list.rows[p].group == group && unmanaged.size() < 2; ++p) {
        if (!list.rows[p].isManaged) unmanaged.push_back(p);
    }
    if (unmanaged.size() < 2) return std::nullopt;
    const std::size_t first = unmanaged[0];
    // Take a group in rows 3–6 with row 3 managed: a focus on 4 gives (5, 4), and a focus on 6
    // gives (6, 4).
    return ComparedRows{focused == first ? unmanaged[1] : focused, first};
}

}  // namespace tallowmere
