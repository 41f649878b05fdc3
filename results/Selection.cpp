#include "results/Selection.h"

#include <algorithm>

namespace tallowmere {

namespace {

void SetAllChecked(ResultList& list, bool isChecked)
{
    for (ResultRow& row : list.rows) row.isChecked = isChecked;
}

}  // namespace

void SelectAll(ResultList& list)
{
    SetAllChecked(list, true);
}

void SelectNone(ResultList& list)
{
    SetAllChecked(list, false);
}

void SelectAllDuplicates(ResultList& list)
{
    // Rows of a group are consecutive, so a change of group number between unmanaged rows marks
    // the next original. Managed rows neither start a group nor stay unticked.
    bool hasGroup = false;
    int64_t group = 0;
    for (ResultRow& row : list.rows) {
        const bool isOriginal = !row.isManaged && (!hasGroup || row.group != group);
        if (isOriginal) {
            hasGroup = true;
            group = row.group;
        }
        row.isChecked = !isOriginal;
    }
}

int64_t CountSelectedFiles(const ResultList& list)
{
    return std::count_if(list.rows.begin(), list.rows.end(), [](const ResultRow& row) { return row.IsSelected(); });
}

bool SetChecked(ResultList& list, std::size_t position, bool isChecked)
{
    if (position >= list.rows.size()) return false;
    list.rows[position].isChecked = isChecked;
    return true;
}

bool MarkManaged(ResultList& list, std::size_t position)
{
    if (position >= list.rows.size()) return false;
    list.rows[position].isManaged = true;
    return true;
}

}  // namespace tallowmere
