#include "results/frmRename.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "widgets/Colours.h"
#include "widgets/PictureButton.h"
#include "widgets/Prompter.h"
#include "widgets/Twips.h"
#include "widgets/frmImage.h"

namespace tallowmere {

RenameCheck CheckRenameText(const QString& typed, const QString& oldName)
{
    const QString trimmed = typed.trimmed();
    if (trimmed == oldName) return RenameCheck::Unchanged;
    if (trimmed.isEmpty()) return RenameCheck::Empty;
    return RenameCheck::NewName;
}

bool IsFilteredNameCharacter(QChar character)
{
    static const QString kFiltered = QStringLiteral("\\/:?*\"<>|");
    return kFiltered.contains(character);
}

frmRename::frmRename(const frmImage& images, Prompter& prompter, const QString& oldName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prompter_(prompter), strOldName_(oldName)
{
    setObjectName(QStringLiteral("frmRename"));
    setWindowTitle(QStringLiteral("Rename Selected File"));
    setFixedSize(TwipsToPixels(6510), TwipsToPixels(1935));
    setModal(true);
    FillWith(*this, Qt::white);

    auto* lblNewfilename = new QLabel(QStringLiteral("Rename as:"), this);
    lblNewfilename->setObjectName(QStringLiteral("lblNewfilename"));
    lblNewfilename->setGeometry(TwipsRect(120, 240, 1215, 255));

    txtFilename = new QLineEdit(oldName, this);
    txtFilename->setObjectName(QStringLiteral("txtFilename"));
    txtFilename->setGeometry(TwipsRect(1440, 120, 4935, 495));
    txtFilename->setMaxLength(150);
    QPalette palette = txtFilename->palette();
    palette.setColor(QPalette::Base, QColor(0xE4, 0xF1, 0xF8));  // &H00F8F1E4&
    txtFilename->setPalette(palette);
    QFont font = txtFilename->font();
    font.setPointSizeF(9.75);
    txtFilename->setFont(font);
    txtFilename->installEventFilter(this);

    auto* lblAreyousure = new QLabel(QStringLiteral("Are you sure you want to rename the selected file?"), this);
    lblAreyousure->setObjectName(QStringLiteral("lblAreyousure"));
    lblAreyousure->setGeometry(TwipsRect(0, 840, 6490, 255));
    lblAreyousure->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont bold = lblAreyousure->font();
    bold.setBold(true);
    lblAreyousure->setFont(bold);

    // The buttons of this dialog do not light up under the pointer.
    auto* imgYes = new PictureButton(images, QStringLiteral("imgYesNormal"), QStringLiteral("imgYesNormal"),
                                     QStringLiteral("Yes"), this);
    imgYes->setObjectName(QStringLiteral("imgYes"));
    imgYes->setGeometry(TwipsRect(1215, 1200, 1755, 555));
    auto* imgNo = new PictureButton(images, QStringLiteral("imgNoNormal"), QStringLiteral("imgNoNormal"),
                                    QStringLiteral("No"), this);
    imgNo->setObjectName(QStringLiteral("imgNo"));
    imgNo->setGeometry(TwipsRect(3525, 1200, 1755, 555));

    connect(imgYes, &QAbstractButton::clicked, this, &frmRename::ConfirmRename);
    connect(imgNo, &QAbstractButton::clicked, this, &QDialog::reject);
}

QString frmRename::TypedName() const
{
    return txtFilename->text();
}

void frmRename::ConfirmRename()
{
    switch (CheckRenameText(TypedName(), strOldName_)) {
    case RenameCheck::Unchanged:
        prompter_.Information(this, QStringLiteral("Please enter a new file name!"));
        return;
    case RenameCheck::Empty:
        reject();
        return;
    case RenameCheck::NewName:
        accept();
        return;
    }
}

bool frmRename::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != txtFilename || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    // Only the typed character is looked at; pasted text passes.
    const QString text = static_cast<QKeyEvent*>(event)->text();
    return text.size() == 1 && IsFilteredNameCharacter(text.front());
}

}  // namespace tallowmere
