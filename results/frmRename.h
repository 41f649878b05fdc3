#pragma once
// "Rename Selected File": asks for the focused file's new name without its extension. Typed
// characters that Windows forbids in names are thrown away; Yes refuses the unchanged name.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace tallowmere {

class frmImage;
class Prompter;

// What the Yes button makes of the text in the box.
enum class RenameCheck {
    Unchanged,  // the old name, blanks around it ignored: ask again
    Empty,      // nothing but blanks: close without renaming
    NewName,    // rename to the text as typed
};
RenameCheck CheckRenameText(const QString& typed, const QString& oldName);

// The key filter of txtFilename: true for the nine characters a typed key may not add.
bool IsFilteredNameCharacter(QChar character);

class frmRename : public QDialog {
    Q_OBJECT
public:
    // oldName: the file's name without its extension; the box starts with it.
    frmRename(const frmImage& images, Prompter& prompter, const QString& oldName, QWidget* parent = nullptr);

    // The text of txtFilename exactly as typed, blanks included.
    QString TypedName() const;
    // imgYes: accepts a new name, asks again for the old one, closes on an empty box.
    void ConfirmRename();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Prompter& prompter_;
    QString strOldName_;
    QLineEdit* txtFilename = nullptr;
};

}  // namespace tallowmere
