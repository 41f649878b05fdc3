/*
 * Builds the Manage pop-up and keeps one QAction per ManageItem in items_, indexed by the enum
 * value. The order of the add calls is the order on screen. AddItem names and registers a leaf
 * action and forwards its trigger as itemTriggered. The two submenu entries are registered by
 * hand. Apply and SetAllEnabled then set each action's enabled state from a ManageItemsEnabled.
 */
#include "results/ManageMenu.h"

#include <QAction>
#include <QKeySequence>

namespace tallowmere {

ManageMenu::ManageMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("mnuManage"));
    AddItem(*this, ManageItem::mnuOpenFolderFile, "mnuOpenFolderFile", QStringLiteral("Open the Folder Containing this file"));
    AddItem(*this, ManageItem::mnuRenameFile, "mnuRenameFile", QStringLiteral("Rename this file"));
    QAction* deleteFile = AddItem(*this, ManageItem::mnuDeleteFile, "mnuDeleteFile", QStringLiteral("Delete this file"));
    // Shown beside the item; it acts while the menu is open.
    deleteFile->setShortcut(QKeySequence(Qt::Key_Delete));
    addSeparator()->setObjectName(QStringLiteral("mnuDash4"));
    AddItem(*this, ManageItem::mnuSelectAll, "mnuSelectAll", QStringLiteral("Select All"));
    AddItem(*this, ManageItem::mnuSelectNone, "mnuSelectNone", QStringLiteral("Select None"));
    AddItem(*this, ManageItem::mnuSelectAllDuplicates, "mnuSelectAllDuplicates", QStringLiteral("Select All Duplicates"));
    AddItem(*this, ManageItem::mnuClearResolved, "mnuClearResolved", QStringLiteral("Clear Resolved Duplicates from the list"));
    addSeparator()->setObjectName(QStringLiteral("mnuDash5"));

    auto* exportMenu = new QMenu(QStringLiteral("Export All Duplicates List to"), this);
    exportMenu->setObjectName(QStringLiteral("mnuExportSelectedFileMenu"));
    QAction* exportItem = addMenu(exportMenu);
    exportItem->setObjectName(QStringLiteral("mnuExportSelectedFile"));
    // The submenu's own action comes from addMenu rather than AddItem, so it is stored here. That
    // way Apply can enable or disable the whole export submenu.
    items_[static_cast<std::size_t>(ManageItem::mnuExportSelectedFile)] = exportItem;
    AddItem(*exportMenu, ManageItem::mnuExportClipboard, "mnuExportClipboard", QStringLiteral("Clipboard"));
    AddItem(*exportMenu, ManageItem::mnuExportTxt, "mnuExportTxt", QStringLiteral("*.TXT File"));
    addSeparator()->setObjectName(QStringLiteral("mnuDash6"));

    AddItem(*this, ManageItem::mnuCopySelectedFiles, "mnuCopySelectedFiles", QStringLiteral("Copy Selected Files to Folder"));
    AddItem(*this, ManageItem::mnuMoveSelectedFilesFolder, "mnuMoveSelectedFilesFolder", QStringLiteral("Move Selected Files to Folder"));
    AddItem(*this, ManageItem::mnuDeleteSelectedFiles, "mnuDeleteSelectedFiles", QStringLiteral("Delete Selected Files"));
    addSeparator()->setObjectName(QStringLiteral("mnuDash7"));
    // AddKeepItems appends the keep submenu and also the last four top-level items. The order of
    // the calls here fixes their place after mnuDash7.
    AddKeepItems();
}

void ManageMenu::AddKeepItems()
{
    auto* keepMenu = new QMenu(QStringLiteral("Select Duplicates, Keeping"), this);
    keepMenu->setObjectName(QStringLiteral("mnuSelectKeepingMenu"));
    QAction* keepItem = addMenu(keepMenu);
    keepItem->setObjectName(QStringLiteral("mnuSelectKeeping"));
    // Stored by hand for the same reason as the export submenu entry.
    items_[static_cast<std::size_t>(ManageItem::mnuSelectKeeping)] = keepItem;
    AddItem(*keepMenu, ManageItem::mnuKeepOldest, "mnuKeepOldest", QStringLiteral("The Oldest File"));
    AddItem(*keepMenu, ManageItem::mnuKeepNewest, "mnuKeepNewest", QStringLiteral("The Newest File"));
    AddItem(*keepMenu, ManageItem::mnuKeepLargestPicture, "mnuKeepLargestPicture", QStringLiteral("The Largest Picture"));
    AddItem(*keepMenu, ManageItem::mnuKeepLargestFile, "mnuKeepLargestFile", QStringLiteral("The Largest File"));
    AddItem(*keepMenu, ManageItem::mnuKeepShortestPath, "mnuKeepShortestPath", QStringLiteral("The Shortest Path"));
    // Added to *this, not keepMenu, so these items sit on the main menu below the submenu.
    AddItem(*this, ManageItem::mnuReplaceWithHardLinks, "mnuReplaceWithHardLinks",
            QStringLiteral("Replace Selected Files with Hard Links"));
    AddItem(*this, ManageItem::mnuRestoreDeleted, "mnuRestoreDeleted", QStringLiteral("Restore Last Deleted Files"));
    AddItem(*this, ManageItem::mnuMarkNotDuplicates, "mnuMarkNotDuplicates", QStringLiteral("Mark Group as Not Duplicates"));
    AddItem(*this, ManageItem::mnuCompareWithFirst, "mnuCompareWithFirst",
            QStringLiteral("Compare with the First File of the Group"));
}

QAction* ManageMenu::AddItem(QMenu& menu, ManageItem item, const char* name, const QString& caption)
{
    QAction* action = menu.addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    items_[static_cast<std::size_t>(item)] = action;
    // The item is captured by value, so each action reports its own enum value. Receivers cast the
    // int back to ManageItem.
    connect(action, &QAction::triggered, this, [this, item] { emit itemTriggered(static_cast<int>(item)); });
    return action;
}

void ManageMenu::Apply(const ManageItemsEnabled& enabled)
{
    for (std::size_t n = 0; n < kManageItemCount; ++n) {
        // Each of the kManageItemCount slots is dereferenced. Every ManageItem must therefore have
        // been added by the constructor, or this reads a null pointer.
        items_[n]->setEnabled(enabled[static_cast<ManageItem>(n)]);
    }
}

void ManageMenu::SetAllEnabled(bool isEnabled)
{
    ManageItemsEnabled all;
    // Goes through Apply, so the submenu entries are switched along with the leaf items.
    all.SetAll(isEnabled);
    Apply(all);
}

}  // namespace tallowmere
