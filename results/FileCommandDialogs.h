#pragma once
// The two dialogs of the file commands behind one seam, so that tests answer them without a
// window: frmDelete (which way to delete, or No) and frmRename (the new name, or nothing).

#include <QString>
#include <optional>

#include "results/DeleteMode.h"

class QWidget;

namespace tallowmere {

class frmImage;
class Prompter;

class FileCommandDialogs {
public:
    virtual ~FileCommandDialogs() = default;
    // frmDelete: the way chosen with Yes; nothing for No or the close box.
    virtual std::optional<DeleteMode> AskDeleteMode(QWidget* parent) = 0;
    // frmRename: the new name as typed (not empty, not the old name) with Yes; nothing otherwise.
    virtual std::optional<QString> AskNewName(QWidget* parent, const QString& oldName) = 0;
};

// The real dialogs, each made anew for every opening and modal over parent.
class WindowFileCommandDialogs final : public FileCommandDialogs {
public:
    WindowFileCommandDialogs(const frmImage& images, Prompter& prompter) : images_(images), prompter_(prompter) {}

    std::optional<DeleteMode> AskDeleteMode(QWidget* parent) override;
    std::optional<QString> AskNewName(QWidget* parent, const QString& oldName) override;

private:
    const frmImage& images_;
    Prompter& prompter_;
};

}  // namespace tallowmere
