/*
 * A dialog that shows two photos side by side or one at a time, fitted or at 100 %. A
 * ComparePhotos loader answers once per side through ShowPhoto. Every key action changes
 * shownAlone_, isActualSize_ or centre_ and then calls Refresh, which pushes the whole state into
 * both panes and their labels. Side 0 is the focused file and side 1 the group's first file. While
 * one side is shown alone, pane 1 is hidden and pane 0 shows that side.
 */
#include "results/CompareView.h"

#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>

#include "results/ComparePane.h"
#include "results/PhotoDetails.h"
#include "results/preview/PreviewLoader.h"
#include "scan/Formatting.h"
#include "widgets/ElidedLabel.h"
#include "widgets/PathText.h"

namespace tallowmere {

namespace {

// Indexed by side: 0 is the compared file, 1 the group's first file.
const std::array<QString, 2> kHeadings = {QStringLiteral("This file"), QStringLiteral("First file of the group")};

// The share of the pane an arrow key moves the picture at 100 %.
constexpr double kMoveShare = 0.1;

QString TakenText(const QString& dateTaken)
{
    // Only the first 19 characters are parsed, so any text after the seconds is ignored; an empty
    // or malformed date reads "unknown".
    const QDateTime taken = QDateTime::fromString(dateTaken.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!taken.isValid()) return QStringLiteral("Taken: unknown");
    const QLocale locale;
    return QStringLiteral("Taken: ") + locale.toString(taken.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(taken.time(), QStringLiteral("HH:mm:ss"));
}

}  // namespace

QString CompareFactsText(const ComparedPhoto& photo, uint64_t fileSize, char decimalSeparator)
{
    const QString dimensions =
        photo.dimensions.isEmpty() ? QStringLiteral("Dimensions: unknown") : DimensionsText(photo.dimensions);
    const QString size =
        QStringLiteral("File size: ") + QString::fromStdString(FormatSize(static_cast<int64_t>(fileSize), decimalSeparator));
    const QString format = QStringLiteral("Format: ") + (photo.format.isEmpty() ? QStringLiteral("unknown") : photo.format);
    // Four lines; each fact the photo lacks reads "unknown" rather than being left out.
    return dimensions + u'\n' + size + u'\n' + TakenText(photo.dateTaken) + u'\n' + format;
}

CompareView::CompareView(const std::array<ComparedFile, 2>& files, const QStringList& helperCommand, char decimalSeparator,
                         QWidget* parent)
    : QDialog(parent), files_(files), loader_(new ComparePhotos(ToCommand(helperCommand), this)),
      decimalSeparator_(decimalSeparator)
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Compare with the First File of the Group"));
    setFocusPolicy(Qt::StrongFocus);
    resize(960, 640);

    auto* layout = new QGridLayout(this);
    const std::array<const char*, 2> names = {"Compared", "First"};
    for (int side = 0; side < 2; ++side) {
        const QString name = QString::fromLatin1(names[side]);
        panes_[side] = new ComparePane(this);
        panes_[side]->setObjectName(QStringLiteral("pic") + name);
        headings_[side] = new QLabel(this);
        headings_[side]->setObjectName(QStringLiteral("lbl") + name + QStringLiteral("Heading"));
        QFont bold = headings_[side]->font();
        bold.setBold(true);
        headings_[side]->setFont(bold);
        details_[side] = new QLabel(this);
        details_[side]->setObjectName(QStringLiteral("lbl") + name + QStringLiteral("Facts"));
        paths_[side] = new ElidedLabel(Qt::ElideMiddle, this);
        paths_[side]->setObjectName(QStringLiteral("lbl") + name + QStringLiteral("Path"));
        layout->addWidget(panes_[side], 0, side);
        layout->addWidget(headings_[side], 1, side);
        layout->addWidget(details_[side], 2, side);
        layout->addWidget(paths_[side], 3, side);
        layout->setColumnStretch(side, 1);
        // Until loading ends, the facts show the file size with unknown dimensions, date and
        // format.
        facts_[side] = CompareFactsText(photos_[side], files_[side].size, decimalSeparator_);
    }
    layout->setRowStretch(0, 1);
    auto* keys = new QLabel(
        QStringLiteral("Space: flick between the two    S: side by side    Z: 100 %    Arrow keys: move    Esc: close"), this);
    keys->setObjectName(QStringLiteral("lblKeys"));
    layout->addWidget(keys, 4, 0, 1, 2);

    // Connected before Load, so neither answer is missed.
    connect(loader_, &ComparePhotos::photoLoaded, this, &CompareView::ShowPhoto);
    loader_->Load(files_);
    Refresh();
}

void CompareView::ShowPhoto(int side, const ComparedPhoto& photo)
{
    photos_[side] = photo;
    facts_[side] = CompareFactsText(photo, files_[side].size, decimalSeparator_);
    Refresh();
    // photosLoaded fires once both sides have answered, whether or not their files could be read.
    if (++loaded_ == 2) emit photosLoaded();
}

void CompareView::keyPressEvent(QKeyEvent* event)
{
    // A key with any modifier other than the keypad's goes to QDialog's own handling.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space: Flick(); break;
    case Qt::Key_S: ShowSideBySide(); break;
    case Qt::Key_Z: ToggleActualSize(); break;
    case Qt::Key_Left: Move(-kMoveShare, 0); break;
    case Qt::Key_Right: Move(kMoveShare, 0); break;
    case Qt::Key_Up: Move(0, -kMoveShare); break;
    case Qt::Key_Down: Move(0, kMoveShare); break;
    default: QDialog::keyPressEvent(event); return;  // Escape closes
    }
    event->accept();
}

// Side by side, Space shows the first file alone; each further Space shows the other one.
void CompareView::Flick()
{
    // From side by side (-1), the first Space gives side 1, the group's first file; later presses
    // alternate between 0 and 1.
    shownAlone_ = shownAlone_ == 1 ? 0 : 1;
    Refresh();
}

void CompareView::ShowSideBySide()
{
    shownAlone_ = -1;
    Refresh();
}

void CompareView::ToggleActualSize()
{
    isActualSize_ = !isActualSize_;
    Refresh();
}

// Moves the place shown at 100 % by a share of the pane, in the same place of both photos.
void CompareView::Move(double dx, double dy)
{
    // Moving does nothing while the photos are fitted.
    if (!isActualSize_) return;
    const QRectF shown = panes_[0]->Placement();
    // The photo's width as a multiple of the pane's, or 1.0 when nothing is shown, which avoids
    // dividing by zero. A 4000-pixel photo in an 800-pixel pane at ratio 1 gives 5, so one arrow
    // moves the centre by 0.02 of the photo: 80 pixels, a tenth of the pane.
    const double width = shown.isEmpty() ? 1.0 : shown.width() / panes_[0]->width();
    const double height = shown.isEmpty() ? 1.0 : shown.height() / panes_[0]->height();
    centre_ = QPointF(std::clamp(centre_.x() + dx / width, 0.0, 1.0), std::clamp(centre_.y() + dy / height, 0.0, 1.0));
    Refresh();
}

void CompareView::Refresh()
{
    const bool isAlone = shownAlone_ >= 0;
    panes_[1]->setVisible(!isAlone);
    headings_[1]->setVisible(!isAlone);
    details_[1]->setVisible(!isAlone);
    paths_[1]->setVisible(!isAlone);
    for (int pane = 0; pane < 2; ++pane) {
        const int side = isAlone ? shownAlone_ : pane;
        panes_[pane]->SetPhoto(photos_[side].picture, photos_[side].dimensions);
        panes_[pane]->SetActualSize(isActualSize_);
        // Both panes take one centre, so the same place of both photos shows at once.
        panes_[pane]->SetCentre(centre_);
        headings_[pane]->setText(kHeadings[side]);
        details_[pane]->setText(facts_[side]);
        paths_[pane]->SetWholeText(PathText(files_[side].path));
        panes_[pane]->setAccessibleName(kHeadings[side]);
        panes_[pane]->setAccessibleDescription(facts_[side] + u'\n' + PathText(files_[side].path));
    }
}

}  // namespace tallowmere
