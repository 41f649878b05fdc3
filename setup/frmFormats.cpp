/*
 * The modal dialog shows one checkable row per entry of kPhotoFormats and, when it opens, ticks
 * the rows found in Step 1's current include text. Restore Defaults, Select All and Select None
 * rewrite the ticks. OK needs at least one tick; it then builds the include and exclude texts,
 * hands them to Step1Panel for its two captions and saves them to the settings file before
 * accepting. Row numbers equal kPhotoFormats indexes throughout, so the list must keep table
 * order.
 */
#include "setup/frmFormats.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "setup/FormatListDelegate.h"
#include "setup/IniFile.h"
#include "widgets/Twips.h"
#include "setup/PhotoFormats.h"
#include "setup/Step1Panel.h"
#include "widgets/Prompter.h"

namespace tallowmere {

namespace {

// chop drops the last character, the ';' that ends each table pattern, so "*.JPG;" becomes
// "*.JPG", the form a piece takes after the include text is split on ';'.
QString PatternWithoutSemicolon(std::size_t index)
{
    QString pattern = QString::fromLatin1(kPhotoFormats[index].pattern);
    pattern.chop(1);
    return pattern;
}

}  // namespace

frmFormats::frmFormats(Step1Panel& step1, Prompter& prompter, std::string settingsFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      step1_(step1), prompter_(prompter), settingsFolder_(std::move(settingsFolder))
{
    setObjectName(QStringLiteral("frmFormats"));
    setWindowTitle(QStringLiteral("Select Photo Formats"));
    // Every size and position is given in twips and converted to pixels; the dialog cannot be
    // resized, so the fixed geometry set below always fits.
    setFixedSize(TwipsToPixels(9135), TwipsToPixels(5895));

    auto* fraFormat = new QGroupBox(QStringLiteral("Formats"), this);
    fraFormat->setObjectName(QStringLiteral("fraFormat"));
    fraFormat->setGeometry(TwipsRect(120, 120, 8895, 5175));

    lstFormats = new QListWidget(fraFormat);
    lstFormats->setObjectName(QStringLiteral("lstFormats"));
    lstFormats->setAccessibleName(QStringLiteral("Formats"));
    lstFormats->setGeometry(TwipsRect(240, 360, 8415, 4560));
    lstFormats->setItemDelegate(new FormatListDelegate(lstFormats));
    lstFormats->setUniformItemSizes(true);
    // More entries than the box shows: the list scrolls down; its two columns always fit across.
    lstFormats->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstFormats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows start unticked and in table order; LoadFormatChecks ticks them afterwards, which relies
    // on row N being format N.
    for (std::size_t index = 0; index < kPhotoFormatCount; ++index) {
        auto* item = new QListWidgetItem(QString::fromStdString(PhotoFormatEntryText(index)), lstFormats);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    connect(MakeButton(QStringLiteral("cmdDefault"), QStringLiteral("Restore Defaults"), 120), &QPushButton::clicked,
            this, &frmFormats::RestoreDefaultFormats);
    connect(MakeButton(QStringLiteral("cmdSelectAll"), QStringLiteral("Select All"), 1680), &QPushButton::clicked, this,
            &frmFormats::SelectAllFormats);
    connect(MakeButton(QStringLiteral("cmdSelectNone"), QStringLiteral("Select None"), 3240), &QPushButton::clicked,
            this, &frmFormats::SelectNoFormats);
    QPushButton* cmdOK = MakeButton(QStringLiteral("cmdOK"), QStringLiteral("OK"), 6000);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmFormats::ConfirmFormats);
    connect(MakeButton(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), 7560), &QPushButton::clicked, this,
            &QDialog::reject);
    // This must run after the three left buttons are made, because it finds them by object name.
    FitLeftButtons();

    LoadFormatChecks();
}

// Every button sits on the same bottom row, 5400 twips down and 1455 by 375 in size; only the left
// edge differs.
QPushButton* frmFormats::MakeButton(const QString& name, const QString& caption, int leftTwips)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setToolTip(caption);
    button->setGeometry(TwipsRect(leftTwips, 5400, 1455, 375));
    return button;
}

void frmFormats::FitLeftButtons()
{
    // A font wider than the design's would cut "Restore Defaults": the three left buttons grow
    // to their captions and keep their gaps; there is room before OK.
    int left = TwipsToPixels(120);
    for (const char* name : {"cmdDefault", "cmdSelectAll", "cmdSelectNone"}) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(name));
        // Taking the larger value means a button only ever widens to its caption and never shrinks
        // below its design width.
        const int width = std::max(button->width(), button->sizeHint().width());
        button->setGeometry(left, button->y(), width, button->height());
        left += width + TwipsToPixels(105);
    }
}

void frmFormats::LoadFormatChecks()
{
    // A text such as "*.JPG;*.PNG;" splits into "*.JPG", "*.PNG" and a trailing empty piece.
    // Pieces that match no pattern, including the empty one, tick nothing, and a repeated piece
    // only ticks the same row again.
    const QStringList pieces = step1_.IncludeText().split(u';');
    for (const QString& piece : pieces) {
        for (std::size_t index = 0; index < kPhotoFormatCount; ++index) {
            if (piece == PatternWithoutSemicolon(index)) lstFormats->item(int(index))->setCheckState(Qt::Checked);
        }
    }
}

void frmFormats::SetAllChecks(Qt::CheckState state)
{
    // The current row and the selection are then cleared, so no row stays highlighted after a bulk
    // change.
    for (int row = lstFormats->count() - 1; row >= 0; --row) lstFormats->item(row)->setCheckState(state);
    lstFormats->setCurrentRow(-1);
    lstFormats->clearSelection();
}

void frmFormats::SelectAllFormats() { SetAllChecks(Qt::Checked); }

void frmFormats::SelectNoFormats() { SetAllChecks(Qt::Unchecked); }

void frmFormats::RestoreDefaultFormats()
{
    // Unticking everything first means only the rows with isDefault set end up ticked, whatever
    // was ticked before.
    SelectNoFormats();
    for (std::size_t index = 0; index < kPhotoFormatCount; ++index) {
        if (kPhotoFormats[index].isDefault) lstFormats->item(int(index))->setCheckState(Qt::Checked);
    }
    lstFormats->setCurrentRow(-1);
}

void frmFormats::ConfirmFormats()
{
    std::vector<bool> checked(kPhotoFormatCount, false);
    for (std::size_t index = 0; index < kPhotoFormatCount; ++index) {
        checked[index] = lstFormats->item(int(index))->checkState() == Qt::Checked;
    }
    // With nothing ticked the user gets a message and the dialog stays open; the captions and
    // settings are not changed.
    if (std::none_of(checked.begin(), checked.end(), [](bool isChecked) { return isChecked; })) {
        prompter_.Information(this, QStringLiteral("Please select the format to be included for search!"));
        return;
    }
    // Both texts are built from the same tick snapshot, so they describe one consistent choice.
    const std::string includeText = IncludeText(checked);
    const std::string excludeText = ExcludeText(checked);
    step1_.SetFormatTexts(QString::fromStdString(includeText), QString::fromStdString(excludeText));
    SaveIni(settingsFolder_, "Include", "IncludeFormat", includeText);
    SaveIni(settingsFolder_, "Exclude", "ExcludeFormat", excludeText);
    accept();
}

}  // namespace tallowmere
