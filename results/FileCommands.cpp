#include "results/FileCommands.h"

// The commands change the user's files only through fileops/, which reaches every file without
// following a link, checks it is still the file the scan saw and never replaces a name. Here the
// rows become files and outcomes become managed rows and messages. A batch marks its rows in one
// change of the model after the loop, while the list is hidden, so no step redraws the list per
// file; the loops yield through ThrottledYield.

#include <QByteArray>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "fileops/FileOperations.h"
#include "fileops/NameHelpers.h"
#include "results/FileCommandDialogs.h"
#include "results/FileCommandHost.h"
#include "results/ResultTableModel.h"
#include "results/Selection.h"
#include "widgets/ThrottledYield.h"
#include "results/frmRename.h"
#include "scan/PathExists.h"
#include "widgets/Prompter.h"

namespace tallowmere {

namespace {

const QString kDeleteFailed =
    QStringLiteral("Unable to delete the selected file. Please make sure the file is not write protected!");
const QString kRenameFailed = QStringLiteral(
    "Failed to rename file. Please make sure the file is exists or you have the necessary permission!");
const QString kExportFailed =
    QStringLiteral("An unexpected error has accured! Please make sure the disk is not full or write protected.");
const QString kNoneSentToTrash =
    QStringLiteral("Unable to send the selected files to the recycle bin. They were not deleted and stay selected.");
const QString kSomeNotSentToTrash = QStringLiteral(
    "Unable to send some of the selected files to the recycle bin. They were not deleted and stay selected.");
const QString kFileChanged = QStringLiteral("The file has changed since the scan. Please scan again.");

// "1 file has changed since the scan and was not deleted. Please scan again."
QString ChangedFilesText(std::size_t count, const QString& verb)
{
    return count == 1 ? QStringLiteral("1 file has changed since the scan and was not %1. Please scan again.").arg(verb)
                      : QStringLiteral("%1 files have changed since the scan and were not %2. Please scan again.")
                            .arg(count)
                            .arg(verb);
}

QString UnremovableFilesText(std::size_t count)
{
    return count == 1
               ? QStringLiteral("1 file could not be moved because it cannot be removed from its folder.")
               : QStringLiteral("%1 files could not be moved because they cannot be removed from their folder.")
                     .arg(count);
}

QString TextOf(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString CreatingListText(long percent)
{
    return QStringLiteral("Creating list - %1%").arg(percent);
}

// A folder as a file: URL that keeps the exact bytes of its name.
QUrl FolderUrl(const std::string& folder)
{
    const QByteArray bytes(folder.data(), static_cast<qsizetype>(folder.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

// Forwards a batch's progress to the bar under the list and its yield points to the throttle.
class BatchObserver final : public JobObserver {
public:
    explicit BatchObserver(FileCommandHost& host) : host_(host), yield_([&host] { host.Yield(); }) {}

    void OnProgress(double percent) override { host_.SetProgress(percent); }
    void Yield() override { yield_(); }

private:
    FileCommandHost& host_;
    ThrottledYield yield_;
};

// The export's progress: "Creating list - q%" each time the whole percentage moves. It yields
// only when the crash-protection option is set.
class ExportObserver final : public JobObserver {
public:
    explicit ExportObserver(FileCommandHost& host)
        : host_(host), yield_([&host] { host.Yield(); }), isYielding_(host.IsCrashProtection())
    {
    }

    void OnProgress(double percent) override
    {
        const long rounded = std::lround(percent);
        if (rounded == shown_) return;
        shown_ = rounded;
        host_.SetStatusMessage(CreatingListText(rounded));
    }
    void Yield() override
    {
        if (isYielding_) yield_();
    }

private:
    FileCommandHost& host_;
    ThrottledYield yield_;
    bool isYielding_;
    long shown_ = -1;
};

// True when a file the batch tried failed; files a stop left untouched do not count.
// Files the Trash refused for a reason other than a change since the scan, which is told apart.
std::size_t CountNotInTrash(const std::vector<FileOutcome>& outcomes)
{
    std::size_t count = 0;
    for (const FileOutcome& outcome : outcomes) {
        const bool isLeft = !outcome.Succeeded() && outcome.status != FileStatus::Cancelled;
        if (isLeft && outcome.status != FileStatus::Changed) ++count;
    }
    return count;
}

std::vector<DuplicateListRow> DuplicateListRows(const ResultList& list)
{
    std::vector<DuplicateListRow> rows;
    rows.reserve(list.rows.size());
    for (const ResultRow& row : list.rows) {
        rows.push_back({std::to_string(row.group), row.sizeText, row.fullPath});
    }
    return rows;
}

}  // namespace

ScannedFile ScannedFileOf(const ResultRow& row, bool isRemoving)
{
    ScannedFile file{row.fullPath, row.size, std::nullopt, row.rootLength};
    if (!isRemoving) return file;
    if (row.modifiedNs != 0) file.modifiedNs = row.modifiedNs;
    file.identity = row.identity;
    return file;
}

// Marks a command as running for its whole span, so a click that the yields let through starts
// nothing else.
class FileCommands::BusyScope {
public:
    explicit BusyScope(bool& isBusy) : isBusy_(isBusy) { isBusy_ = true; }
    ~BusyScope() { isBusy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& isBusy_;
};

// DisableStep3Commands for the span of long work, EnableStep3Commands at its end.
class FileCommands::Step3Lock {
public:
    explicit Step3Lock(FileCommandHost& host) : host_(host) { host_.DisableStep3Commands(); }
    ~Step3Lock() { host_.EnableStep3Commands(); }
    Step3Lock(const Step3Lock&) = delete;
    Step3Lock& operator=(const Step3Lock&) = delete;

private:
    FileCommandHost& host_;
};

// The list hidden behind a busy picture and the progress bar for the span of a batch loop.
class FileCommands::ProgressScope {
public:
    ProgressScope(FileCommandHost& host, const QString& pictureName) : host_(host)
    {
        host_.ShowBusyPicture(pictureName);
        host_.SetProgress(0.0);
    }
    ~ProgressScope()
    {
        host_.SetProgress(100.0);
        host_.HideBusyPicture();
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    FileCommandHost& host_;
};

FileCommands::FileCommands(ResultTableModel& model, Prompter& prompter, FileCommandDialogs& dialogs,
                           FileCommandHost& host)
    : model_(model), prompter_(prompter), dialogs_(dialogs), host_(host)
{
}

std::optional<std::size_t> FileCommands::FocusedPosition() const
{
    const ResultList& list = model_.List();
    if (!list.HasFocusedRow()) return std::nullopt;
    return static_cast<std::size_t>(list.focusedRow);
}

FileCommands::SelectedFiles FileCommands::CollectSelectedFiles(bool isRemoving) const
{
    SelectedFiles selected;
    const std::vector<ResultRow>& rows = model_.List().rows;
    for (std::size_t position = 0; position < rows.size(); ++position) {
        if (!rows[position].IsSelected()) continue;
        selected.positions.push_back(position);
        selected.files.push_back(ScannedFileOf(rows[position], isRemoving));
    }
    return selected;
}

// The selected files a removal may go on with: each still the file the scan compared, or only
// touched since. A changed file is counted and left alone, and so is one that cannot be reached:
// the Trash reports it, the other removals pass over it as they would.
FileCommands::SelectedFiles FileCommands::KeepUnchanged(SelectedFiles selected, JobObserver& observer,
                                                       Leftovers& leftovers) const
{
    SelectedFiles kept;
    for (std::size_t index = 0; index < selected.files.size(); ++index) {
        ScannedFile& file = selected.files[index];
        const ScanMatch match = MatchScanOf(file, selected.positions[index], selected.positions);
        if (match == ScanMatch::Changed) ++leftovers.changed;
        if (match == ScanMatch::Unreached) ++leftovers.unreached;
        if (match == ScanMatch::Same) {
            kept.positions.push_back(selected.positions[index]);
            kept.files.push_back(std::move(file));
        }
        observer.Yield();
    }
    return kept;
}

// MatchScan with the other members of the row's group (its rows lie together): those this command
// leaves in place first, then those it removes too, which serve while they are still there.
// removed: the positions the command removes, rising.
ScanMatch FileCommands::MatchScanOf(ScannedFile& file, std::size_t position,
                                    const std::vector<std::size_t>& removed) const
{
    const ResultList& list = model_.List();
    const GroupMembers members = [&] {
        const std::vector<ResultRow>& rows = list.rows;
        const int64_t group = rows[position].group;
        std::size_t begin = position;
        while (begin > 0 && rows[begin - 1].group == group) --begin;
        std::size_t end = position + 1;
        while (end < rows.size() && rows[end].group == group) ++end;
        std::vector<ScannedFile> staying;
        std::vector<ScannedFile> leaving;
        for (std::size_t p = begin; p < end; ++p) {
            if (p == position) continue;
            const bool isRemoved = std::binary_search(removed.begin(), removed.end(), p);
            (isRemoved ? leaving : staying).push_back(ScannedFileOf(rows[p], true));
        }
        staying.insert(staying.end(), std::make_move_iterator(leaving.begin()), std::make_move_iterator(leaving.end()));
        return staying;
    };
    return MatchScan(file, members, list.accuracy);
}

bool FileCommands::MarkSucceeded(const std::vector<std::size_t>& positions, const std::vector<FileOutcome>& outcomes)
{
    bool isAnyDone = false;
    for (const FileOutcome& outcome : outcomes) isAnyDone = isAnyDone || outcome.Succeeded();
    if (!isAnyDone) return false;
    model_.UpdateRows([&](ResultList& list) {
        for (std::size_t index = 0; index < outcomes.size(); ++index) {
            if (outcomes[index].Succeeded()) list.rows[positions[index]].isManaged = true;
        }
    });
    return true;
}

bool FileCommands::IsStillRow(std::size_t position, const ScannedFile& file) const
{
    const std::vector<ResultRow>& rows = model_.List().rows;
    return position < rows.size() && rows[position].fullPath == file.path;
}

// Files that changed while the command ran, and sources a move could not take from their folder.
void FileCommands::CountLeftovers(const std::vector<FileOutcome>& outcomes, bool isMove, Leftovers& leftovers)
{
    for (const FileOutcome& outcome : outcomes) {
        if (outcome.status == FileStatus::Changed) ++leftovers.changed;
        const bool isUnremovable = outcome.status == FileStatus::ReadOnly || outcome.status == FileStatus::Unremovable;
        if (isMove && isUnremovable) ++leftovers.unremovable;
    }
}

// The one message after a batch: its success words when a file succeeded, and what was left
// undone and why. Files that changed or cannot leave their folder are told of even when nothing
// succeeded, since the user would otherwise see the command do nothing without a reason.
void FileCommands::ReportBatch(const QString& success, bool isAnyDone, const Leftovers& leftovers, const QString& verb)
{
    QStringList parts;
    if (isAnyDone) parts << success;
    if (leftovers.changed > 0) parts << ChangedFilesText(leftovers.changed, verb);
    if (leftovers.unremovable > 0) parts << UnremovableFilesText(leftovers.unremovable);
    // A file that cannot go to the Trash is never deleted instead, so the user must hear of it.
    if (leftovers.notInTrash > 0) parts << (isAnyDone ? kSomeNotSentToTrash : kNoneSentToTrash);
    if (!parts.isEmpty()) prompter_.Information(host_.DialogParent(), parts.join(QStringLiteral("\n\n")));
}

// ---- Deleting ----

void FileCommands::DeleteThisFile()
{
    if (isBusy_ || model_.List().rows.empty()) return;
    const std::optional<std::size_t> position = FocusedPosition();
    if (!position) return;
    const BusyScope busy(isBusy_);
    ScannedFile file = ScannedFileOf(model_.List().rows[*position], true);
    const std::optional<DeleteMode> mode = dialogs_.AskDeleteMode(host_.DialogParent());
    if (mode && IsStillRow(*position, file)) {
        const ScanMatch match = MatchScanOf(file, *position, {*position});
        if (match == ScanMatch::Same) RemoveFocusedFile(*mode, *position, file);
        if (match == ScanMatch::Changed) prompter_.Information(host_.DialogParent(), kFileChanged);
        if (match == ScanMatch::Unreached) prompter_.Information(host_.DialogParent(), kDeleteFailed);
    }
    host_.RefreshStep3Message();
}

void FileCommands::RemoveFocusedFile(DeleteMode mode, std::size_t position, const ScannedFile& file)
{
    QWidget* parent = host_.DialogParent();
    Trash trash;
    const FileOutcome outcome =
        mode == DeleteMode::Recycle ? SendToRecycleBin(file, trash) : DeleteFilePermanently(file);
    if (!outcome.Succeeded()) {
        prompter_.Information(parent, outcome.status == FileStatus::Changed ? kFileChanged : kDeleteFailed);
        return;
    }
    if (mode == DeleteMode::Recycle) {
        prompter_.Information(parent, QStringLiteral("File successfully sent to recycle bin!"));
        model_.MarkManaged(position);
        return;
    }
    model_.MarkManaged(position);
    prompter_.Information(parent, QStringLiteral("File successfully deleted!"));
}

void FileCommands::DeleteSelectedFiles()
{
    if (isBusy_ || model_.List().rows.empty()) return;
    if (CountSelectedFiles(model_.List()) == 0) {
        prompter_.Information(host_.DialogParent(), QStringLiteral("Please select files to be deleted!"));
        return;
    }
    const BusyScope busy(isBusy_);
    {
        const Step3Lock lock(host_);
        const std::optional<DeleteMode> mode = dialogs_.AskDeleteMode(host_.DialogParent());
        if (mode) RemoveSelectedFiles(*mode);
    }
    host_.RefreshStep3Message();
}

void FileCommands::RemoveSelectedFiles(DeleteMode mode)
{
    bool isAnyDone = false;
    Leftovers leftovers;
    {
        const ProgressScope progress(host_, QStringLiteral("imgDeletingFiles"));
        BatchObserver observer(host_);
        const SelectedFiles selected = KeepUnchanged(CollectSelectedFiles(true), observer, leftovers);
        Trash trash;
        const std::vector<FileOutcome> outcomes = mode == DeleteMode::Recycle
                                                      ? SendFilesToTrash(selected.files, trash, observer)
                                                      : DeleteFilesPermanently(selected.files, observer);
        CountLeftovers(outcomes, false, leftovers);
        if (mode == DeleteMode::Recycle) leftovers.notInTrash = leftovers.unreached + CountNotInTrash(outcomes);
        isAnyDone = MarkSucceeded(selected.positions, outcomes);
    }
    // The recycle-bin loop reports with the same words.
    ReportBatch(QStringLiteral("File successfully deleted!"), isAnyDone, leftovers, QStringLiteral("deleted"));
}

// ---- Copying and moving ----

void FileCommands::CopySelectedFiles()
{
    TransferSelected(Transfer::Copy);
}

void FileCommands::MoveSelectedFiles()
{
    TransferSelected(Transfer::Move);
}

void FileCommands::TransferSelected(Transfer transfer)
{
    if (isBusy_ || model_.List().rows.empty()) return;
    if (CountSelectedFiles(model_.List()) == 0) {
        prompter_.Information(host_.DialogParent(), transfer == Transfer::Copy
                                                        ? QStringLiteral("Please select files to be copied!")
                                                        : QStringLiteral("Please select files to be moved!"));
        return;
    }
    const BusyScope busy(isBusy_);
    {
        const Step3Lock lock(host_);
        const QString folder = prompter_.BrowseForFolder(host_.DialogParent(), QStringLiteral("Select folder"));
        if (!folder.isEmpty()) {
            std::string folderPath = QFile::encodeName(folder).toStdString();
            if (folderPath.back() != '/') folderPath += '/';
            TransferSelectedFiles(transfer, folderPath);
        }
    }
    host_.RefreshStep3Message();
}

void FileCommands::TransferSelectedFiles(Transfer transfer, const std::string& folder)
{
    const bool isCopy = transfer == Transfer::Copy;
    bool isAnyDone = false;
    Leftovers leftovers;
    {
        const ProgressScope progress(host_, isCopy ? QStringLiteral("imgCopying") : QStringLiteral("imgMovingFiles"));
        BatchObserver observer(host_);
        // A copy leaves the file in place, so only its size must match; a move removes it and checks
        // it as a delete does.
        const SelectedFiles selected =
            isCopy ? CollectSelectedFiles(false) : KeepUnchanged(CollectSelectedFiles(true), observer, leftovers);
        const std::vector<FileOutcome> outcomes = isCopy ? CopyFilesToFolder(selected.files, folder, observer)
                                                         : MoveFilesToFolder(selected.files, folder, observer);
        if (!isCopy) CountLeftovers(outcomes, true, leftovers);
        isAnyDone = MarkSucceeded(selected.positions, outcomes);
    }
    if (isCopy) {
        if (isAnyDone) prompter_.Information(host_.DialogParent(), QStringLiteral("Files successfully copied!"));
        return;
    }
    ReportBatch(QStringLiteral("Files successfully moved!"), isAnyDone, leftovers, QStringLiteral("moved"));
}

// ---- Renaming ----

void FileCommands::RenameThisFile()
{
    if (isBusy_ || model_.List().rows.empty()) return;
    const std::optional<std::size_t> position = FocusedPosition();
    if (!position) return;
    const BusyScope busy(isBusy_);
    const ResultRow& row = model_.List().rows[*position];
    const std::string fileName(row.FileName());
    const ScannedFile file = ScannedFileOf(row, false);
    const QString oldName = TextOf(GetBaseName(fileName));
    const std::optional<QString> typed = dialogs_.AskNewName(host_.DialogParent(), oldName);
    const bool isNewName = typed && CheckRenameText(*typed, oldName) == RenameCheck::NewName;
    if (isNewName && IsStillRow(*position, file)) {
        const std::string newName = RenamedFileName(fileName, QFile::encodeName(*typed).toStdString());
        if (RenameFile(file, newName).Succeeded()) {
            model_.MarkManaged(*position);
            prompter_.Information(host_.DialogParent(), QStringLiteral("File successfully renamed!"));
        } else {
            prompter_.Information(host_.DialogParent(), kRenameFailed);
        }
    }
    host_.RefreshStep3Message();
}

// ---- Export and open folder ----

void FileCommands::ExportToClipboard()
{
    Export(ExportTarget::Clipboard);
}

void FileCommands::ExportToFile()
{
    Export(ExportTarget::TextFile);
}

void FileCommands::Export(ExportTarget target)
{
    if (isBusy_) return;
    const BusyScope busy(isBusy_);
    if (prompter_.Question(host_.DialogParent(), QStringLiteral("Clear Resolved Duplicates from the list before proceed?"))) {
        model_.ClearResolved();
        host_.RefreshStep3Message();
    }
    const Step3Lock lock(host_);
    ExportDuplicateList(target);
}

void FileCommands::ExportDuplicateList(ExportTarget target)
{
    if (model_.List().rows.empty()) return;
    host_.SetStatusMessage(QStringLiteral("Creating list. Please wait..."));
    ExportObserver observer(host_);
    const std::string text = BuildDuplicateListText(DuplicateListRows(model_.List()), kListLineBreak, observer);
    if (target == ExportTarget::Clipboard) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        ReportExport(QStringLiteral("Duplicate files list copied to clipboard succesfully!"));
        return;
    }
    const QString fileName = prompter_.SaveFileName(host_.DialogParent(), QStringLiteral("Export Duplicate List"),
                                                    QStringLiteral("Text File *.txt (*.txt)"));
    if (fileName.isEmpty()) {
        host_.RefreshStep3Message();
        return;
    }
    if (WriteDuplicateListFile(QFile::encodeName(fileName).toStdString(), text) != 0) {
        ReportExportFailure();
        return;
    }
    ReportExport(QStringLiteral("Duplicate files list saved succesfully to: ") + fileName);
}

void FileCommands::ReportExport(const QString& text)
{
    host_.SetStatusMessage(text);
    prompter_.Notice(host_.DialogParent(), text);
    host_.SetStatusMessage(CreatingListText(100));
    host_.RefreshStep3Message();
}

void FileCommands::ReportExportFailure()
{
    host_.SetStatusMessage(kExportFailed);
    prompter_.Information(host_.DialogParent(), kExportFailed);
    host_.RefreshStep3Message();
}

void FileCommands::OpenContainingFolder()
{
    const std::optional<std::size_t> position = FocusedPosition();
    if (!position) return;
    const std::string folder(model_.List().rows[*position].FolderPath());
    if (!PathExists(folder)) return;
    QDesktopServices::openUrl(FolderUrl(folder));
}

}  // namespace tallowmere
