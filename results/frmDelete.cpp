/*
 * Shows the modal confirmation for deleting the selected files, with a choice between the Recycle
 * Bin and permanent deletion. Each choice has a large picture and a small option mark, and a click
 * on either records the mode in deleteMode_ and redraws both marks. Yes accepts the dialog and No
 * rejects it.
 */
#include "results/frmDelete.h"

#include <QLabel>

#include "widgets/Colours.h"
#include "widgets/PictureButton.h"
#include "widgets/Twips.h"
#include "widgets/frmImage.h"

namespace tallowmere {

namespace {

// Each tip is shared by its choice's picture, option mark and label.
const QString kRecycleTip = QStringLiteral("Move to Recycle Bin");
const QString kDeleteTip = QStringLiteral("Delete Files Permanently");

}  // namespace

frmDelete::frmDelete(const frmImage& images, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      images_(images)
{
    setObjectName(QStringLiteral("frmDelete"));
    setWindowTitle(QStringLiteral("Delete Duplicate Files"));
    // The size is fixed, and every child below is placed at a fixed twips position inside it.
    setFixedSize(TwipsToPixels(6960), TwipsToPixels(4320));
    setModal(true);
    FillWith(*this, Qt::white);

    imgRecycle = MakePicture(QStringLiteral("imgRecycle"), QStringLiteral("imgRecycle"), kRecycleTip);
    imgRecycle->setGeometry(TwipsRect(1000, 240, 1410, 1845));
    imgDelete = MakePicture(QStringLiteral("imgDelete"), QStringLiteral("imgDelete"), kDeleteTip);
    imgDelete->setGeometry(TwipsRect(4500, 320, 1635, 1695));
    // The marks start with the Recycle Bin shown as chosen and permanent deletion empty.
    imgRecycleBin = MakePicture(QStringLiteral("imgRecycleBin"), QStringLiteral("imgOptionSelected"), kRecycleTip);
    imgRecycleBin->setGeometry(TwipsRect(1610, 2160, 240, 225));
    imgDeletePermanently =
        MakePicture(QStringLiteral("imgDeletePermanently"), QStringLiteral("imgOptionEmpty"), kDeleteTip);
    imgDeletePermanently->setGeometry(TwipsRect(5100, 2160, 240, 225));

    MakeLabel(QStringLiteral("lblRecycle"), kRecycleTip)->setGeometry(TwipsRect(520, 2520, 2415, 255));
    QLabel* lblDelete = MakeLabel(QStringLiteral("lblDelete"), kDeleteTip);
    lblDelete->setGeometry(TwipsRect(4000, 2520, 2415, 255));
    lblDelete->setToolTip(kDeleteTip);
    QLabel* lblAreyousure =
        MakeLabel(QStringLiteral("lblAreyousure"), QStringLiteral("Are you sure you want to delete the selected files?"));
    // Spans the whole dialog width, so the centred question sits in the middle.
    lblAreyousure->setGeometry(TwipsRect(0, 3000, 6975, 255));
    QFont bold = lblAreyousure->font();
    bold.setBold(true);
    lblAreyousure->setFont(bold);

    auto* imgYes = new PictureButton(images_, QStringLiteral("imgYesNormal"), QStringLiteral("imgYesClick"),
                                     QStringLiteral("Yes"), this);
    imgYes->setObjectName(QStringLiteral("imgYes"));
    imgYes->setGeometry(TwipsRect(1450, 3480, 1755, 555));
    auto* imgNo = new PictureButton(images_, QStringLiteral("imgNoNormal"), QStringLiteral("imgNoClick"),
                                    QStringLiteral("No"), this);
    imgNo->setObjectName(QStringLiteral("imgNo"));
    imgNo->setGeometry(TwipsRect(3760, 3480, 1755, 555));

    // The large picture and the small mark of each choice lead to the same slot.
    connect(imgRecycle, &QAbstractButton::clicked, this, &frmDelete::ChooseRecycleBin);
    connect(imgRecycleBin, &QAbstractButton::clicked, this, &frmDelete::ChooseRecycleBin);
    connect(imgDelete, &QAbstractButton::clicked, this, &frmDelete::ChooseDeletePermanently);
    connect(imgDeletePermanently, &QAbstractButton::clicked, this, &frmDelete::ChooseDeletePermanently);
    connect(imgYes, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(imgNo, &QAbstractButton::clicked, this, &QDialog::reject);
}

void frmDelete::ChooseRecycleBin()
{
    deleteMode_ = DeleteMode::Recycle;
    ShowOptionMarks();
}

void frmDelete::ChooseDeletePermanently()
{
    deleteMode_ = DeleteMode::Permanent;
    ShowOptionMarks();
}

void frmDelete::ShowOptionMarks()
{
    const bool isRecycle = deleteMode_ == DeleteMode::Recycle;
    // A choice made with the mouse takes the focus frame along, so the frame never marks the other way.
    const QWidget* const focused = focusWidget();
    // Example: if permanent deletion is chosen while focus is on imgRecycle or imgRecycleBin, the
    // focus moves to imgDelete.
    const bool isFocusOnOther = focused == (isRecycle ? imgDeletePermanently : imgRecycleBin) ||
                                focused == (isRecycle ? imgDelete : imgRecycle);
    if (isFocusOnOther) (isRecycle ? imgRecycle : imgDelete)->setFocus(Qt::OtherFocusReason);
    const QString selected = QStringLiteral("imgOptionSelected");
    const QString empty = QStringLiteral("imgOptionEmpty");
    // The normal and pressed pictures get the same mark, so a mark does not change under the
    // pointer.
    imgRecycleBin->SetPictures(isRecycle ? selected : empty, isRecycle ? selected : empty);
    imgDeletePermanently->SetPictures(isRecycle ? empty : selected, isRecycle ? empty : selected);
}

PictureButton* frmDelete::MakePicture(const QString& objectName, const QString& picture, const QString& toolTip)
{
    // A picture that only chooses: it shows the same picture under the pointer.
    auto* button = new PictureButton(images_, picture, picture, toolTip, this);
    button->setObjectName(objectName);
    return button;
}

QLabel* frmDelete::MakeLabel(const QString& objectName, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(objectName);
    // Centred across its width and aligned to its top edge, so a label's text starts at the top of
    // its rectangle.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

}  // namespace tallowmere
