#pragma once
// The Manage menu mnuManage: the pop-up that holds every command of Step 3, in its order, with
// the export and keep-rule submenus and the Del shortcut shown beside "Delete this file".

#include <QMenu>
#include <array>

#include "results/ManageMenuRules.h"

class QAction;

namespace tallowmere {

class ManageMenu : public QMenu {
    Q_OBJECT
public:
    explicit ManageMenu(QWidget* parent);

    QAction& Item(ManageItem item) const { return *items_[static_cast<std::size_t>(item)]; }
    void Apply(const ManageItemsEnabled& enabled);
    void SetAllEnabled(bool isEnabled);

signals:
    // A Manage item was chosen; item is its ManageItem value.
    void itemTriggered(int item);

private:
    void AddKeepItems();
    QAction* AddItem(QMenu& menu, ManageItem item, const char* name, const QString& caption);

    std::array<QAction*, kManageItemCount> items_{};
};

}  // namespace tallowmere
