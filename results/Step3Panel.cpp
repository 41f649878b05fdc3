/*
 * Runs the Step 3 panel: the constructor builds the child widgets, and the panel fills the result
 * list from a scan on the runner's worker. It then keeps the status line, the preview and the
 * Manage menu in step with the rows. LoadResults hides the list behind the creating-list picture
 * and reports progress through the job context, and ShowLoadedList installs the finished rows into
 * the model. A change of focused row updates the store's focus and the path and date texts, then
 * asks PhotoPreview for the photo, whose loaded or failed signal completes the preview. Menu
 * choices are checked against the lock flag: selection items run here and the rest leave as
 * fileCommand.
 */
#include "results/Step3Panel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <exception>

#include "scan/OpenPath.h"
#include "scan/UniqueFd.h"
#include "results/CompareRows.h"
#include "results/CompareView.h"
#include "results/CreatingListText.h"
#include "results/KeepRules.h"
#include "results/LoadResults.h"
#include "results/ManageMenu.h"
#include "results/PhotoDetails.h"
#include "results/PhotoPreview.h"
#include "results/PhotoViewer.h"
#include "results/ResultListView.h"
#include "results/ResultTableModel.h"
#include "results/Selection.h"
#include "results/SummaryLine.h"
#include "results/preview/PreviewLoader.h"
#include "scan/PathExists.h"
#include "widgets/Colours.h"
#include "widgets/PathText.h"
#include "widgets/PictureButton.h"
#include "widgets/JobRunner.h"
#include "widgets/Twips.h"
#include "widgets/frmImage.h"

namespace tallowmere {

namespace {

const QColor kPreviewHeading(0xD8, 0xE9, 0xFF);  // &H00FFE9D8&
// The list's progress bar sits where Step 2's does: 645 twips above the panel's bottom edge.
constexpr double kProgressAboveBottom = 1740 - 1095;

// One busy picture. The name serves as both object name and picture key, and width and height fix
// its size in twips. The design position is used only at creation; ApplyLayout later recentres the
// picture.
struct BusyPicture {
    const char* name;
    double width;
    double height;
    double designLeft;
    double designTop;
};
constexpr BusyPicture kCreatingList{"imgCreatingList", 3675, 570, 2760, 2640};
constexpr BusyPicture kDeletingFiles{"imgDeletingFiles", 3900, 540, 2760, 2640};
constexpr BusyPicture kMovingFiles{"imgMovingFiles", 3660, 540, 2880, 2640};
constexpr BusyPicture kCopying{"imgCopying", 4005, 570, 2760, 2520};

// The pixmap is fetched at the twips rectangle's pixel size and the parent's device pixel ratio,
// and the label stays hidden until ShowBusy picks it.
QLabel* MakeBusyPicture(const frmImage& images, const BusyPicture& busy, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QString::fromLatin1(busy.name));
    const QRect place = TwipsRect(busy.designLeft, busy.designTop, busy.width, busy.height);
    picture->setGeometry(place);
    picture->setPixmap(images.Picture(QString::fromLatin1(busy.name), place.size(), parent->devicePixelRatioF()));
    picture->hide();
    return picture;
}

QLabel* MakeDetail(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text, so the dimension and date strings are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kFigureGrey);
    label->setPalette(palette);
    return label;
}

// The modification time of the directory entry, reached without following links.
QString ModifiedOf(const std::string& path, std::size_t rootLength)
{
    // O_PATH opens the entry without reading it. If it cannot be opened or fstat fails, the label
    // shows the bare prefix with no time.
    const UniqueFd entry(OpenWithoutLinks(path, rootLength, O_PATH | O_CLOEXEC));
    struct stat status {};
    if (!entry.IsOpen() || ::fstat(entry.Get(), &status) != 0) return QStringLiteral("Modified: ");
    // Whole milliseconds since the epoch: tv_sec 2 and tv_nsec 999999999 give 2000 + 999 = 2999,
    // and the part below a millisecond is dropped.
    const qint64 milliseconds = static_cast<qint64>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return ModifiedText(QDateTime::fromMSecsSinceEpoch(milliseconds));
}

}  // namespace

// Members are initialised in their declaration order. That puts model_ ahead of rptDuplicate,
// which dereferences it, and picPreviewFile ahead of lblPreview, which takes it as parent.
Step3Panel::Step3Panel(const frmImage& images, char decimalSeparator, QWidget* parent)
    : QWidget(parent),
      model_(new ResultTableModel(this)),
      rptDuplicate(new ResultListView(*model_, this)),
      ProgressBarList(new QProgressBar(this)),
      imgCreatingList(MakeBusyPicture(images, kCreatingList, this)),
      imgDeletingFiles(MakeBusyPicture(images, kDeletingFiles, this)),
      imgMovingFiles(MakeBusyPicture(images, kMovingFiles, this)),
      imgCopying(MakeBusyPicture(images, kCopying, this)),
      picPreviewFile(new QWidget(this)),
      lblPreview(new QLabel(QStringLiteral("Preview"), picPreviewFile)),
      GdViewer1(new PhotoViewer(this)),
      lblFile(new QTextEdit(this)),
      lblDimension(MakeDetail(QStringLiteral("lblDimension"), this)),
      lblModified(MakeDetail(QStringLiteral("lblModified"), this)),
      imgManage(new PictureButton(images, QStringLiteral("imgManage"), QStringLiteral("imgManageClick"),
                                  QStringLiteral("Manage Duplicates"), this)),
      mnuManage(new ManageMenu(this)),
      preview_(new PhotoPreview(this)),
      decimalSeparator_(decimalSeparator)
{
    setObjectName(QStringLiteral("picStep3"));
    FillWith(*this, Qt::white);

    ProgressBarList->setObjectName(QStringLiteral("ProgressBarList"));
    ProgressBarList->setRange(0, 100);
    ProgressBarList->setTextVisible(false);
    ProgressBarList->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #B9D8E4; border-radius: 6px; background: #EEF6F9; }"
        "QProgressBar::chunk { background: #147798; border-radius: 5px; }"));
    ProgressBarList->hide();

    picPreviewFile->setObjectName(QStringLiteral("picPreviewFile"));
    FillWith(*picPreviewFile, kPreviewHeading);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    lblPreview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    GdViewer1->setObjectName(QStringLiteral("GdViewer1"));

    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setReadOnly(true);
    lblFile->setFrameShape(QFrame::NoFrame);
    lblFile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblFile->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lblFile->setFocusPolicy(Qt::ClickFocus);
    lblFile->viewport()->setAutoFillBackground(false);
    lblFile->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    // Three lines of a long path fit in the box.
    QFont pathFont = lblFile->font();
    // Scaled from the current size rather than set outright, so it follows whatever font the box
    // inherits.
    pathFont.setPointSizeF(pathFont.pointSizeF() * 0.85);
    lblFile->setFont(pathFont);
    lblFile->document()->setDocumentMargin(0);

    imgManage->setObjectName(QStringLiteral("imgManage"));

    connect(rptDuplicate, &ResultListView::focusedRowChanged, this, &Step3Panel::OnFocusedRowChanged);
    connect(rptDuplicate, &ResultListView::mouseButton, this, &Step3Panel::OnListMouseButton);
    connect(rptDuplicate, &ResultListView::menuKeyPressed, this, &Step3Panel::OnListMenuKey);
    connect(rptDuplicate, &ResultListView::deleteKeyPressed, this, &Step3Panel::OnListDeleteKey);
    // A tick changed in the list refreshes the status line at once.
    connect(model_, &ResultTableModel::rowChecked, this, &Step3Panel::RefreshStep3Message);
    connect(imgManage, &PictureButton::clicked, this, &Step3Panel::OnManageClicked);
    connect(mnuManage, &ManageMenu::itemTriggered, this, &Step3Panel::OnManageItem);
    // Hiding the menu resets the button's pointer state whether or not an item was chosen.
    connect(mnuManage, &QMenu::aboutToHide, imgManage, &PictureButton::ResetPointerState);
    connect(preview_, &PhotoPreview::loaded, this, &Step3Panel::OnPhotoLoaded);
    connect(preview_, &PhotoPreview::failed, this, &Step3Panel::OnPhotoFailed);
}

Step3Panel::~Step3Panel() = default;

void Step3Panel::SetupResultColumns()
{
    rptDuplicate->SetupResultColumns();
}

bool Step3Panel::HasRecords() const { return model_->rowCount() > 0; }

void Step3Panel::SetLoadProgress(double value)
{
    // Clamped, then rounded: 99.6 shows 100, 150 shows 100 and -3 shows 0. The bar is set only
    // when the value changes, but the message is sent on every call.
    const int shown = static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0)));
    if (ProgressBarList->value() != shown) ProgressBarList->setValue(shown);
    emit messageChanged(CreatingListText(shown));
}

void Step3Panel::ShowBusy(QLabel* picture)
{
    // At most one busy picture shows; nullptr hides all four.
    for (QLabel* busy : {imgCreatingList, imgDeletingFiles, imgMovingFiles, imgCopying}) {
        busy->setVisible(busy == picture);
    }
}

void Step3Panel::ShowBusyPicture(const QString& pictureName)
{
    rptDuplicate->hide();
    QLabel* picture = nullptr;
    // Only the three file-work pictures can be named here. A name that matches none of them leaves
    // every busy picture hidden while the bar still shows.
    for (QLabel* busy : {imgDeletingFiles, imgMovingFiles, imgCopying}) {
        if (busy->objectName() == pictureName) picture = busy;
    }
    ShowBusy(picture);
    ProgressBarList->setValue(0);
    ProgressBarList->show();
}

void Step3Panel::SetBusyProgress(double percent)
{
    const int shown = static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0)));
    if (ProgressBarList->value() != shown) ProgressBarList->setValue(shown);
}

void Step3Panel::HideBusyPicture()
{
    ProgressBarList->hide();
    ShowBusy(nullptr);
    rptDuplicate->show();
}

void Step3Panel::EmptyPreviewTexts()
{
    lblFile->clear();
    lblDimension->clear();
    lblModified->clear();
}

void Step3Panel::LoadResults(const std::vector<DuplicateEntry>& duplicates, const ScanParameters& parameters,
                             JobRunner& runner, std::function<void()> loaded)
{
    rptDuplicate->hide();
    model_->Clear();
    EmptyPreviewTexts();
    ProgressBarList->show();
    ShowBusy(imgCreatingList);
    emit messageChanged(QStringLiteral("Creating list. Please wait..."));

    // The job copies accuracy, match mode and separator by value but holds duplicates by
    // reference, so the caller's vector must stay alive until the job ends.
    auto build = [&duplicates, accuracy = parameters.accuracy, matchMode = parameters.matchMode,
                  separator = decimalSeparator_, this](JobContext& context) {
        const LoadProgress progress = [&context, this](int percent) {
            // Each percentage reaches the bar through context.Report rather than being set from
            // the worker directly.
            context.Report([this, percent] { SetLoadProgress(percent); });
        };
        // A failure while building (memory runs out) ends the load quietly with an empty list.
        try {
            ResultList list = BuildResultList(duplicates, separator, progress);
            list.accuracy = accuracy;
            list.matchMode = matchMode;
            return list;
        } catch (const std::exception&) {
            return ResultList();
        }
    };
    // The finished list goes to ShowLoadedList before loaded runs, so the callback sees the rows
    // in the model and the list visible.
    runner.Run(std::move(build), [this, loaded = std::move(loaded)](ResultList list) {
        ShowLoadedList(std::move(list));
        if (loaded) loaded();
    });
}

void Step3Panel::ShowLoadedList(ResultList list)
{
    // The columns are chosen before the rows arrive: Match shows for every mode except Exact, and
    // the similar columns only for Similar.
    rptDuplicate->ShowMatchColumn(list.matchMode != MatchMode::Exact);
    rptDuplicate->ShowSimilarColumns(list.matchMode == MatchMode::Similar);
    model_->Load(std::move(list));
    // Loading resets the rows, so the focus is resynced before anything reads the focused row.
    SyncFocusedRow();
    // Brings the bar to full and sends the creating-list text once more; RefreshStep3Message at
    // the end replaces that text with the summary.
    SetLoadProgress(100);
    ProgressBarList->hide();
    ShowBusy(nullptr);
    rptDuplicate->scrollToTop();
    rptDuplicate->show();
    RefreshStep3Message();
}

void Step3Panel::EmptyResults()
{
    model_->Clear();
    SyncFocusedRow();
    // Drops any photo still on its way, so a late result does not fill the viewer of an empty
    // list.
    ClearPreview();
    EmptyPreviewTexts();
}

void Step3Panel::RefreshStep3Message()
{
    // Without a source, F reads 0.
    const QString totalFiles = totalFiles_ ? totalFiles_() : QStringLiteral("0");
    emit messageChanged(QString::fromStdString(SummaryLineText(totalFiles.toStdString(), model_->List(), decimalSeparator_)));
}

int64_t Step3Panel::CountSelectedFiles() const { return tallowmere::CountSelectedFiles(model_->List()); }

void Step3Panel::SelectAll()
{
    if (!HasRecords()) return;
    model_->SelectAll();
    // The model ticks every row first, then the protected folders lose their ticks, and the status
    // line is refreshed once after both.
    UntickProtected();
    RefreshStep3Message();
}

void Step3Panel::SelectNone()
{
    if (!HasRecords()) return;
    // Nothing is left ticked, so no protected pass is needed.
    model_->SelectNone();
    RefreshStep3Message();
}

void Step3Panel::SelectAllDuplicates()
{
    if (!HasRecords()) return;
    model_->SelectAllDuplicates();
    UntickProtected();
    RefreshStep3Message();
}

void Step3Panel::UntickProtected()
{
    const std::vector<std::string> folders = ProtectedFolders();
    // With no protected folders, the model is not touched at all.
    if (!folders.empty()) model_->UpdateRows([&folders](ResultList& list) { tallowmere::UntickProtected(list, folders); });
}

void Step3Panel::ClearResolved()
{
    // ClearResolved changes the rows, so the focus is resynced and the counts are redrawn.
    model_->ClearResolved();
    SyncFocusedRow();
    RefreshStep3Message();
}

void Step3Panel::SyncFocusedRow()
{
    // A reset of the rows leaves the list without a current row: the list takes the store's focused
    // row again, drawn selected, or has none.
    const ResultList& list = model_->List();
    if (list.HasFocusedRow()) {
        rptDuplicate->SetFocusedRow(static_cast<int>(list.focusedRow));
        return;
    }
    // Otherwise the store takes whatever row the view reports as focused.
    model_->SetFocusedRow(rptDuplicate->FocusedRow());
}

void Step3Panel::ClearPreview()
{
    preview_->Cancel();
    GdViewer1->Close();
}

void Step3Panel::OnFocusedRowChanged(int row)
{
    // The store is updated first, even for a row outside the list, because SetSelectedPhotoDetails
    // reads the focus from the store.
    model_->SetFocusedRow(row);
    if (!HasRecords() || row < 0 || row >= model_->rowCount()) return;
    const ResultRow& focused = model_->List().rows[static_cast<std::size_t>(row)];
    // A managed row has no file to show, so both the texts and the photo are cleared.
    if (focused.isManaged) {
        EmptyPreviewTexts();
        ClearPreview();
        return;
    }
    // A file that is gone leaves the preview as it was.
    if (!PathExists(focused.fullPath)) return;
    lblFile->setPlainText(PathText(focused.fullPath));
    // Set after the text, because setPlainText replaces the paragraphs that carry the alignment.
    lblFile->setAlignment(Qt::AlignCenter);
    lblModified->setText(ModifiedOf(focused.fullPath, focused.rootLength));
    SetSelectedPhotoDetails();
}

void Step3Panel::SetSelectedPhotoDetails()
{
    // Clearing first leaves the viewer empty until this request answers through OnPhotoLoaded or
    // OnPhotoFailed.
    ClearPreview();
    const ResultList& list = model_->List();
    if (!list.HasFocusedRow()) return;
    const ResultRow& focused = list.rows[static_cast<std::size_t>(list.focusedRow)];
    preview_->Load(PhotoRequest{focused.fullPath, focused.size, GdViewer1->DeviceArea(), focused.rootLength});
}

void Step3Panel::OnPhotoLoaded(const QImage& picture, QSize dimensions)
{
    // The dimensions arrive separately from the picture, so lblDimension shows the figures the
    // loader reports rather than the size of the image shown.
    GdViewer1->SetPicture(picture);
    lblDimension->setText(DimensionsText(dimensions));
}

void Step3Panel::OnPhotoFailed()
{
    // The viewer stays empty; the size of an earlier photo must not stand beside this file.
    GdViewer1->Close();
    lblDimension->clear();
}

void Step3Panel::SetCommandsEnabled(bool isEnabled)
{
    // Every menu handler checks this flag. Apply is skipped while the flag is set, so no rule can
    // switch the items back on.
    areCommandsLocked_ = !isEnabled;
    mnuManage->SetAllEnabled(isEnabled);
}

void Step3Panel::OnManageClicked()
{
    // While the commands are locked, the menu still opens with its items left switched off.
    if (!areCommandsLocked_) mnuManage->Apply(ManageButtonRule(model_->List()));
    // A click opens the menu at the pointer; Space or Enter on the button open it below the button.
    const bool byPointer = imgManage->rect().contains(imgManage->mapFromGlobal(QCursor::pos()));
    mnuManage->popup(byPointer ? QCursor::pos() : imgManage->mapToGlobal(QPoint(0, imgManage->height())));
}

void Step3Panel::OnListMenuKey(QPoint globalPosition)
{
    if (!areCommandsLocked_) mnuManage->Apply(ListMouseRule(model_->List()));
    mnuManage->popup(globalPosition);
}

void Step3Panel::OnListDeleteKey()
{
    // Del does what the list's menu item "Delete this file" would do, when that item is offered.
    if (areCommandsLocked_) return;
    // The list rule is applied first, so the item's enabled state matches the row that is focused
    // now.
    mnuManage->Apply(ListMouseRule(model_->List()));
    if (mnuManage->Item(ManageItem::mnuDeleteFile).isEnabled()) emit fileCommand(static_cast<int>(ManageItem::mnuDeleteFile));
}

void Step3Panel::OnListMouseButton(Qt::MouseButton button, QPoint globalPosition)
{
    // Any mouse button refreshes the item states; only the right button opens the menu.
    if (!areCommandsLocked_) mnuManage->Apply(ListMouseRule(model_->List()));
    if (button == Qt::RightButton) mnuManage->popup(globalPosition);
}

void Step3Panel::OnManageItem(int chosen)
{
    if (areCommandsLocked_) return;
    // Five items are handled in the panel; every other value leaves as fileCommand.
    switch (static_cast<ManageItem>(chosen)) {
    case ManageItem::mnuSelectAll: SelectAll(); return;
    case ManageItem::mnuSelectNone: SelectNone(); return;
    case ManageItem::mnuSelectAllDuplicates: SelectAllDuplicates(); return;
    case ManageItem::mnuClearResolved: ClearResolved(); return;
    case ManageItem::mnuCompareWithFirst: CompareWithFirst(); return;
    default: emit fileCommand(chosen); return;
    }
}

void Step3Panel::CompareWithFirst()
{
    const std::optional<ComparedRows> rows = RowsToCompare(model_->List());
    // With no rows to compare, no view opens.
    if (!rows) return;
    const auto file = [this](std::size_t position) {
        const ResultRow& row = model_->List().rows[position];
        return ComparedFile{row.fullPath, row.size, row.rootLength};
    };
    auto* view = new CompareView({file(rows->other), file(rows->first)}, DefaultHelperCommand(), decimalSeparator_, this);
    // The view is parented to the panel and deletes itself on close, so no pointer to it is kept.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->open();
}

void Step3Panel::resizeEvent(QResizeEvent*) { ApplyLayout(); }

void Step3Panel::ApplyLayout()
{
    const double width = PixelsToTwips(this->width());
    const double height = PixelsToTwips(this->height());
    // Everything is laid out in twips from the panel's size. For a width of 12000, the list is
    // 7920 wide and the preview column starts at 8465.
    const double previewLeft = width - 3535;

    rptDuplicate->setGeometry(TwipsRect(120, 120, width - 4080, height - 210));
    // The "Path" column takes what the fixed columns leave.
    rptDuplicate->SetPathColumnWidth(this->width() - 549);
    ProgressBarList->setGeometry(TwipsRect(120, height - kProgressAboveBottom, width - 3955, 615));
    // The bar's width is read back after rounding to pixels, so the busy pictures centre on the
    // bar as drawn. A bar of 8045 twips puts the 3675-wide creating-list picture at 2185.
    const double barWidth = PixelsToTwips(ProgressBarList->width());
    for (const auto& [picture, busy] : {std::pair{imgCreatingList, kCreatingList}, std::pair{imgDeletingFiles, kDeletingFiles},
                                        std::pair{imgMovingFiles, kMovingFiles}, std::pair{imgCopying, kCopying}}) {
        // Vertically, the pictures centre on the panel's height, not the bar's.
        picture->setGeometry(TwipsRect((barWidth - busy.width) / 2, (height - busy.height) / 2, busy.width, busy.height));
    }

    picPreviewFile->setGeometry(TwipsRect(width - 3735, 120, 3615, 275));
    lblPreview->setGeometry(TwipsRect(120, 0, 3375, 275));
    GdViewer1->setGeometry(TwipsRect(previewLeft, 530, 3255, 2655));
    lblFile->setGeometry(TwipsRect(previewLeft, 3360, 3255, 615));
    lblDimension->setGeometry(TwipsRect(previewLeft, 4100, 3255, 255));
    lblModified->setGeometry(TwipsRect(previewLeft, 4460, 3255, 255));
    imgManage->setGeometry(TwipsRect(width - 3555, 5100, 3225, 1095));
}

}  // namespace tallowmere
