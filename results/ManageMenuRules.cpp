#include "results/ManageMenuRules.h"

namespace tallowmere {

ManageItemsEnabled ManageButtonRule(const ResultList& list)
{
    ManageItemsEnabled items;
    items.SetAll(!list.rows.empty());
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
