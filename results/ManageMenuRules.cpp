/*
 * Works out the enabled states for the Manage menu from the list's rows and the focused row.
 */
#include "results/ManageMenuRules.h"

#include "results/CompareRows.h"

namespace tallowmere {

ManageItemsEnabled ManageButtonRule(const ResultList& list)
{
    ManageItemsEnabled items;
    items.SetAll(!list.rows.empty());
    items.Set(ManageItem::mnuCompareWithFirst, RowsToCompare(list).has_value());
    return items;
}

ManageItemsEnabled ListMouseRule(const ResultList& list)
{
    ManageItemsEnabled items = ManageButtonRule(list);
    const bool isFocusedUnmanaged =
        list.HasFocusedRow() && !list.rows[static_cast<std::size_t>(list.focusedRow)].isManaged;
    items.Set(ManageItem::mnuRenameFile, isFocusedUnmanaged);
    items.Set(ManageItem::mnuDeleteFile, isFocusedUnmanaged);
    items.Set(ManageItem::mnuMarkNotDuplicates, isFocusedUnmanaged);
    return items;
}

}  // namespace tallowmere
