/*
 * Opens frmDelete or frmRename modally over the given parent, made anew for each call, and turns
 * any answer but acceptance into an empty optional.
 */
#include "results/FileCommandDialogs.h"

#include "results/frmDelete.h"
#include "results/frmRename.h"

namespace tallowmere {

std::optional<DeleteMode> WindowFileCommandDialogs::AskDeleteMode(QWidget* parent)
{
    frmDelete dialog(images_, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The chosen way is read only after acceptance, while the dialog still exists.
    return dialog.Mode();
}

std::optional<QString> WindowFileCommandDialogs::AskNewName(QWidget* parent, const QString& oldName)
{
    frmRename dialog(images_, prompter_, oldName, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.TypedName();
}

}  // namespace tallowmere
