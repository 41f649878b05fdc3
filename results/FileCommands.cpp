#include "results/FileCommands.h"

// The commands change the user's files only through fileops/, which reaches every file without
// following a link, checks it is still the file the scan saw and never replaces a name. Here the
// rows become files and outcomes become managed rows and messages. A batch reads its rows on the
// window's thread, works through the files on the job runner's worker, and marks its rows in one
// change of the model when its end is back on the window's thread, while the list is hidden, so
// no step redraws the list per file. The worker never touches the model: the group of a touched
// file is read for it on the window's thread, as a call of the job.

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
#include <set>

#include "fileops/FileOperations.h"
#include "fileops/NameHelpers.h"
#include "fileops/NotDuplicatesFile.h"
#include "fileops/ProtectedFolders.h"
#include "results/CreatingListText.h"
#include "results/FileCommandDialogs.h"
#include "results/FileCommandHost.h"
#include "results/ResultTableModel.h"
#include "results/Selection.h"
#include "results/frmRename.h"
#include "scan/Formatting.h"
#include "scan/PathExists.h"
#include "widgets/JobRunner.h"
#include "widgets/PathText.h"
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
const QString kProtectedFile = QStringLiteral("This file lies in a protected folder and was left alone.");

// "1 file has changed since the scan and was not deleted. Please scan again."
QString ChangedFilesText(std::size_t count, const QString& verb)
{
    return count == 1 ? QStringLiteral("1 file has changed since the scan and was not %1. Please scan again.").arg(verb)
                      : QStringLiteral("%1 files have changed since the scan and were not %2. Please scan again.")
                            .arg(count)
                            .arg(verb);
}

QString ProtectedFilesText(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 file lies in a protected folder and was left alone.")
                      : QStringLiteral("%1 files lie in a protected folder and were left alone.").arg(count);
}

QString NotLinkedFilesText(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 file could not be replaced with a hard link.")
                      : QStringLiteral("%1 files could not be replaced with hard links.").arg(count);
}

QString UnremovableFilesText(std::size_t count)
{
    return count == 1
               ? QStringLiteral("1 file could not be moved because it cannot be removed from its folder.")
               : QStringLiteral("%1 files could not be moved because they cannot be removed from their folder.")
                     .arg(count);
}

// A folder as a file: URL that keeps the exact bytes of its name.
QUrl FolderUrl(const std::string& folder)
{
    const QByteArray bytes(folder.data(), static_cast<qsizetype>(folder.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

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

struct FileCommands::SelectedFiles {
    std::vector<std::size_t> positions;
    std::vector<ScannedFile> files;
    std::size_t protectedCount = 0;  // selected files a removal leaves alone
};

struct FileCommands::Leftovers {
    std::size_t changed = 0;      // changed since the scan
    std::size_t unremovable = 0;  // a move's sources that cannot leave their folder
    std::size_t unreached = 0;    // gone, or a link on the way, before the removal began
    std::size_t notInTrash = 0;   // files the Trash refused for another reason; never deleted instead
    std::size_t protectedFiles = 0;  // under a protected folder, left alone
    std::size_t notLinked = 0;       // not replaced with a hard link
};

// What a batch did, handed from the worker to the window's thread.
struct FileCommands::BatchResult {
    std::vector<std::size_t> positions;  // of the files tried
    std::vector<FileOutcome> outcomes;   // one per file tried
    Leftovers leftovers;
};

// Marks a single-file command as running for its whole span.
class FileCommands::BusyScope {
public:
    explicit BusyScope(bool& isBusy) : isBusy_(isBusy) { isBusy_ = true; }
    ~BusyScope() { isBusy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& isBusy_;
};

// On the worker: a batch's progress goes to the bar under the list each time its whole
// percentage moves; the window going away stops the batch between files.
class FileCommands::BatchObserver final : public JobObserver {
public:
    BatchObserver(FileCommandHost& host, JobContext& context) : host_(host), context_(context) {}

    void OnProgress(double percent) override
    {
        const long rounded = std::lround(percent);
        if (rounded == shown_) return;
        shown_ = rounded;
        context_.Report([&host = host_, percent] { host.SetProgress(percent); });
    }
    bool IsStopRequested() override { return context_.IsCancelled(); }

private:
    FileCommandHost& host_;
    JobContext& context_;
    long shown_ = -1;
};

// On the worker: the export's progress, "Creating list - q%" each time the whole percentage moves.
class FileCommands::ExportObserver final : public JobObserver {
public:
    ExportObserver(FileCommandHost& host, JobContext& context) : host_(host), context_(context) {}

    void OnProgress(double percent) override
    {
        const long rounded = std::lround(percent);
        if (rounded == shown_) return;
        shown_ = rounded;
        context_.Report([&host = host_, rounded] { host.SetStatusMessage(CreatingListText(rounded)); });
    }

private:
    FileCommandHost& host_;
    JobContext& context_;
    long shown_ = -1;
};

FileCommands::FileCommands(ResultTableModel& model, Prompter& prompter, FileCommandDialogs& dialogs,
                           FileCommandHost& host, JobRunner& runner)
    : model_(model), prompter_(prompter), dialogs_(dialogs), host_(host), runner_(runner)
{
}

// Neither a command under way nor another job on the runner.
bool FileCommands::IsIdle() const { return !isBusy_ && !runner_.IsRunning(); }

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
    const std::vector<std::string> protectedFolders = isRemoving ? host_.ProtectedFolders() : std::vector<std::string>();
    for (std::size_t position = 0; position < rows.size(); ++position) {
        if (!rows[position].IsSelected()) continue;
        if (IsProtectedPath(protectedFolders, rows[position].fullPath)) {
            ++selected.protectedCount;
            continue;
        }
        selected.positions.push_back(position);
        selected.files.push_back(ScannedFileOf(rows[position], isRemoving));
    }
    return selected;
}

// The selected files a removal may go on with: each still the file the scan compared, or only
// touched since. A changed file is counted and left alone, and so is one that cannot be reached:
// the Trash reports it, the other removals pass over it as they would.
FileCommands::SelectedFiles FileCommands::KeepUnchanged(SelectedFiles selected, int accuracy, JobContext& context,
                                                       const MembersOf& membersOf, Leftovers& leftovers)
{
    SelectedFiles kept;
    for (std::size_t index = 0; index < selected.files.size() && !context.IsCancelled(); ++index) {
        ScannedFile& file = selected.files[index];
        const std::size_t position = selected.positions[index];
        // The group of a touched file is read from the rows on the window's thread.
        const GroupMembers members = [&] {
            std::vector<ScannedFile> others;
            context.Call([&] { others = membersOf(position); });
            return others;
        };
        const ScanMatch match = MatchScan(file, members, accuracy);
        if (match == ScanMatch::Changed) ++leftovers.changed;
        if (match == ScanMatch::Unreached) ++leftovers.unreached;
        if (match == ScanMatch::Same) {
            kept.positions.push_back(position);
            kept.files.push_back(std::move(file));
        }
    }
    return kept;
}

// The other members of the row's group (its rows lie together): those the command leaves in place
// first, then those it removes too, which serve while they are still there. removed: the
// positions the command removes, rising.
std::vector<ScannedFile> FileCommands::GroupMembersOf(std::size_t position,
                                                      const std::vector<std::size_t>& removed) const
{
    const std::vector<ResultRow>& rows = model_.List().rows;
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
    if (leftovers.protectedFiles > 0) parts << ProtectedFilesText(leftovers.protectedFiles);
    if (leftovers.notLinked > 0) parts << NotLinkedFilesText(leftovers.notLinked);
    if (leftovers.changed > 0) parts << ChangedFilesText(leftovers.changed, verb);
    if (leftovers.unremovable > 0) parts << UnremovableFilesText(leftovers.unremovable);
    // A file that cannot go to the Trash is never deleted instead, so the user must hear of it.
    if (leftovers.notInTrash > 0) parts << (isAnyDone ? kSomeNotSentToTrash : kNoneSentToTrash);
    if (!parts.isEmpty()) prompter_.Information(host_.DialogParent(), parts.join(QStringLiteral("\n\n")));
}

// A batch over the selected rows: the list hidden behind the busy picture, the files worked through
// on the worker (a removal first keeps those still as the scan saw them), then on the window's
// thread the rows marked, the list back, the report and the commands unlocked.
void FileCommands::RunBatch(const QString& pictureName, bool isRemoving, BatchWork work, BatchReport report)
{
    host_.ShowBusyPicture(pictureName);
    host_.SetProgress(0.0);
    SelectedFiles selected = CollectSelectedFiles(isRemoving);
    MembersOf membersOf = [this, positions = selected.positions](std::size_t position) {
        return GroupMembersOf(position, positions);
    };
    auto job = [isRemoving, &host = host_, selected = std::move(selected), membersOf = std::move(membersOf),
                      accuracy = model_.List().accuracy, work = std::move(work)](JobContext& context) mutable {
        BatchObserver observer(host, context);
        BatchResult result;
        result.leftovers.protectedFiles = selected.protectedCount;
        if (isRemoving) selected = KeepUnchanged(std::move(selected), accuracy, context, membersOf, result.leftovers);
        result.outcomes = work(selected.files, observer, result.leftovers);
        result.positions = std::move(selected.positions);
        return result;
    };
    runner_.Run(std::move(job), [this, report = std::move(report)](const BatchResult& result) {
        const bool isAnyDone = MarkSucceeded(result.positions, result.outcomes);
        host_.SetProgress(100.0);
        host_.HideBusyPicture();
        report(result.leftovers, isAnyDone);
        EndLockedCommand();
    });
}

// The end of a command that locked the Step 3 commands.
void FileCommands::EndLockedCommand()
{
    host_.EnableStep3Commands();
    host_.RefreshStep3Message();
    isBusy_ = false;
}

// ---- Deleting ----

void FileCommands::DeleteThisFile()
{
    if (!IsIdle() || model_.List().rows.empty()) return;
    const std::optional<std::size_t> position = FocusedPosition();
    if (!position) return;
    const BusyScope busy(isBusy_);
    if (IsProtected(model_.List().rows[*position])) {
        prompter_.Information(host_.DialogParent(), kProtectedFile);
        return;
    }
    ScannedFile file = ScannedFileOf(model_.List().rows[*position], true);
    const std::optional<DeleteMode> mode = dialogs_.AskDeleteMode(host_.DialogParent());
    if (mode && IsStillRow(*position, file)) {
        const GroupMembers members = [&] { return GroupMembersOf(*position, {*position}); };
        const ScanMatch match = MatchScan(file, members, model_.List().accuracy);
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
        RecordTrashBatch(RestoreJournalPath(), {file}, {outcome});
        prompter_.Information(parent, QStringLiteral("File successfully sent to recycle bin!"));
        model_.MarkManaged(position);
        return;
    }
    model_.MarkManaged(position);
    prompter_.Information(parent, QStringLiteral("File successfully deleted!"));
}

void FileCommands::DeleteSelectedFiles()
{
    if (!IsIdle() || model_.List().rows.empty()) return;
    if (CountSelectedFiles(model_.List()) == 0) {
        prompter_.Information(host_.DialogParent(), QStringLiteral("Please select files to be deleted!"));
        return;
    }
    isBusy_ = true;
    host_.DisableStep3Commands();
    const std::optional<DeleteMode> mode = dialogs_.AskDeleteMode(host_.DialogParent());
    if (!mode) {
        EndLockedCommand();
        return;
    }
    RemoveSelectedFiles(*mode);
}

void FileCommands::RemoveSelectedFiles(DeleteMode mode)
{
    const BatchWork remove = [mode](const std::vector<ScannedFile>& files, JobObserver& observer, Leftovers& leftovers) {
        Trash trash;
        std::vector<FileOutcome> outcomes = mode == DeleteMode::Recycle ? SendFilesToTrash(files, trash, observer)
                                                                        : DeleteFilesPermanently(files, observer);
        if (mode == DeleteMode::Recycle) RecordTrashBatch(RestoreJournalPath(), files, outcomes);
        CountLeftovers(outcomes, false, leftovers);
        if (mode == DeleteMode::Recycle) leftovers.notInTrash = leftovers.unreached + CountNotInTrash(outcomes);
        return outcomes;
    };
    RunBatch(QStringLiteral("imgDeletingFiles"), true, remove, [this](const Leftovers& leftovers, bool isAnyDone) {
        // The recycle-bin loop reports with the same words.
        ReportBatch(QStringLiteral("File successfully deleted!"), isAnyDone, leftovers, QStringLiteral("deleted"));
    });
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
    if (!IsIdle() || model_.List().rows.empty()) return;
    if (CountSelectedFiles(model_.List()) == 0) {
        prompter_.Information(host_.DialogParent(), transfer == Transfer::Copy
                                                        ? QStringLiteral("Please select files to be copied!")
                                                        : QStringLiteral("Please select files to be moved!"));
        return;
    }
    isBusy_ = true;
    host_.DisableStep3Commands();
    const QString folder = prompter_.BrowseForFolder(host_.DialogParent(), QStringLiteral("Select folder"));
    if (folder.isEmpty()) {
        EndLockedCommand();
        return;
    }
    std::string folderPath = QFile::encodeName(folder).toStdString();
    if (folderPath.back() != '/') folderPath += '/';
    TransferSelectedFiles(transfer, folderPath);
}

void FileCommands::TransferSelectedFiles(Transfer transfer, const std::string& folder)
{
    const bool isCopy = transfer == Transfer::Copy;
    const BatchWork transferFiles = [isCopy, folder](const std::vector<ScannedFile>& files, JobObserver& observer,
                                                     Leftovers& leftovers) {
        if (isCopy) return CopyFilesToFolder(files, folder, observer);
        std::vector<FileOutcome> outcomes = MoveFilesToFolder(files, folder, observer);
        CountLeftovers(outcomes, true, leftovers);
        return outcomes;
    };
    // A copy leaves the file in place, so only its size must match; a move removes it and checks
    // it as a delete does.
    RunBatch(isCopy ? QStringLiteral("imgCopying") : QStringLiteral("imgMovingFiles"), !isCopy, transferFiles,
             [this, isCopy](const Leftovers& leftovers, bool isAnyDone) {
                 if (!isCopy) {
                     ReportBatch(QStringLiteral("Files successfully moved!"), isAnyDone, leftovers, QStringLiteral("moved"));
                     return;
                 }
                 if (isAnyDone) prompter_.Information(host_.DialogParent(), QStringLiteral("Files successfully copied!"));
             });
}

// ---- Renaming ----

void FileCommands::RenameThisFile()
{
    if (!IsIdle() || model_.List().rows.empty()) return;
    const std::optional<std::size_t> position = FocusedPosition();
    if (!position) return;
    const BusyScope busy(isBusy_);
    const ResultRow& row = model_.List().rows[*position];
    const std::string fileName(row.FileName());
    const ScannedFile file = ScannedFileOf(row, false);
    const QString oldName = PathText(GetBaseName(fileName));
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
    if (!IsIdle()) return;
    isBusy_ = true;
    if (prompter_.Question(host_.DialogParent(), QStringLiteral("Clear Resolved Duplicates from the list before proceed?"))) {
        model_.ClearResolved();
        host_.RefreshStep3Message();
    }
    host_.DisableStep3Commands();
    ExportDuplicateList(target);
}

void FileCommands::ExportDuplicateList(ExportTarget target)
{
    if (model_.List().rows.empty()) {
        EndExport();
        return;
    }
    host_.SetStatusMessage(QStringLiteral("Creating list. Please wait..."));
    auto work = [&host = host_, rows = DuplicateListRows(model_.List())](JobContext& context) {
        ExportObserver observer(host, context);
        return BuildDuplicateListText(rows, kListLineBreak, observer);
    };
    runner_.Run(std::move(work), [this, target](std::string text) { DeliverExport(target, std::move(text)); });
}

// The text to the clipboard, or through the save dialog to a file, which the worker writes.
void FileCommands::DeliverExport(ExportTarget target, std::string text)
{
    if (target == ExportTarget::Clipboard) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(PathText(text));
        ReportExport(QStringLiteral("Duplicate files list copied to clipboard succesfully!"));
        EndExport();
        return;
    }
    const QString fileName = prompter_.SaveFileName(host_.DialogParent(), QStringLiteral("Export Duplicate List"),
                                                    QStringLiteral("Text File *.txt (*.txt)"));
    if (fileName.isEmpty()) {
        host_.RefreshStep3Message();
        EndExport();
        return;
    }
    auto write = [path = QFile::encodeName(fileName).toStdString(), text = std::move(text)](JobContext&) {
        return WriteDuplicateListFile(path, text);
    };
    runner_.Run(std::move(write), [this, fileName](int error) {
        if (error != 0) {
            ReportExportFailure();
        } else {
            ReportExport(QStringLiteral("Duplicate files list saved succesfully to: ") + fileName);
        }
        EndExport();
    });
}

void FileCommands::EndExport()
{
    host_.EnableStep3Commands();
    isBusy_ = false;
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

// ---- Choosing what to keep ----

bool FileCommands::IsProtected(const ResultRow& row) const
{
    return IsProtectedPath(host_.ProtectedFolders(), row.fullPath);
}

void FileCommands::SelectDuplicatesKeeping(KeepRule rule)
{
    if (!IsIdle() || model_.List().rows.empty()) return;
    if (rule != KeepRule::LargestPicture) {
        ApplyKeepRule(rule, {});
        host_.RefreshStep3Message();
        return;
    }
    isBusy_ = true;
    host_.DisableStep3Commands();
    CountPixelsThenKeep();
}

void FileCommands::ApplyKeepRule(KeepRule rule, const std::vector<uint64_t>& pixels)
{
    const std::vector<std::string> folders = host_.ProtectedFolders();
    model_.UpdateRows([&](ResultList& list) { tallowmere::SelectDuplicatesKeeping(list, rule, folders, pixels); });
}

// The decoder helpers read each unmanaged row's pixel count while the worker waits on them.
void FileCommands::CountPixelsThenKeep()
{
    host_.SetStatusMessage(QStringLiteral("Reading the picture sizes. Please wait..."));
    std::vector<ScannedFile> files;
    for (const ResultRow& row : model_.List().rows) {
        files.push_back(row.isManaged ? ScannedFile{} : ScannedFileOf(row, false));
    }
    auto count = [files = std::move(files), counter = pixelCounter_](JobContext& context) {
        std::vector<uint64_t> pixels(files.size(), 0);
        for (std::size_t index = 0; index < files.size() && counter && !context.IsCancelled(); ++index) {
            if (!files[index].path.empty()) pixels[index] = counter(files[index]);
        }
        return pixels;
    };
    runner_.Run(std::move(count), [this](const std::vector<uint64_t>& pixels) {
        ApplyKeepRule(KeepRule::LargestPicture, pixels);
        EndLockedCommand();
    });
}

void FileCommands::ReplaceSelectedWithHardLinks()
{
    if (!IsIdle() || model_.List().rows.empty()) return;
    if (CountSelectedFiles(model_.List()) == 0) {
        prompter_.Information(host_.DialogParent(), QStringLiteral("Please select files to be replaced!"));
        return;
    }
    isBusy_ = true;
    host_.DisableStep3Commands();
    // Each ticked file links to the first unticked file of its group; rows of a group lie together.
    const std::vector<ResultRow>& rows = model_.List().rows;
    const std::vector<std::string> folders = host_.ProtectedFolders();
    BatchResult plan;
    std::vector<LinkReplacement> replacements;
    for (std::size_t begin = 0, end = 0; begin < rows.size(); begin = end) {
        end = begin;
        std::optional<std::size_t> original;
        while (end < rows.size() && rows[end].group == rows[begin].group) {
            if (!original && !rows[end].isChecked && !rows[end].isManaged) original = end;
            ++end;
        }
        for (std::size_t position = begin; position < end; ++position) {
            if (!rows[position].IsSelected()) continue;
            if (IsProtectedPath(folders, rows[position].fullPath)) {
                ++plan.leftovers.protectedFiles;
                continue;
            }
            if (!original) {
                ++plan.leftovers.notLinked;
                continue;
            }
            plan.positions.push_back(position);
            replacements.push_back({ScannedFileOf(rows[position], true), ScannedFileOf(rows[*original], true)});
        }
    }
    auto link = [&host = host_, plan = std::move(plan), replacements = std::move(replacements)](JobContext& context) mutable {
        BatchObserver observer(host, context);
        plan.outcomes = ReplaceWithHardLinks(replacements, observer);
        for (const FileOutcome& outcome : plan.outcomes) {
            if (!outcome.Succeeded() && outcome.status != FileStatus::Cancelled) ++plan.leftovers.notLinked;
        }
        return std::move(plan);
    };
    runner_.Run(std::move(link), [this](const BatchResult& result) {
        uint64_t won = 0;
        for (std::size_t index = 0; index < result.outcomes.size(); ++index) {
            if (result.outcomes[index].Succeeded()) won += model_.List().rows[result.positions[index]].size;
        }
        const bool isAnyDone = MarkSucceeded(result.positions, result.outcomes);
        const QString success = QStringLiteral("Files successfully replaced with hard links! Space won: %1.")
                                    .arg(QString::fromStdString(FormatSize(static_cast<int64_t>(won))));
        ReportBatch(success, isAnyDone, result.leftovers, QString());
        EndLockedCommand();
    });
}

void FileCommands::RestoreLastDeletedFiles()
{
    if (!IsIdle()) return;
    isBusy_ = true;
    host_.DisableStep3Commands();
    auto restore = [](JobContext&) { return RestoreLastTrashed(RestoreJournalPath()); };
    runner_.Run(std::move(restore), [this](const RestoreResult& result) {
        const std::set<std::string> restored(result.restored.begin(), result.restored.end());
        model_.UpdateRows([&restored](ResultList& list) {
            for (ResultRow& row : list.rows) {
                if (!row.isManaged || !restored.contains(row.fullPath)) continue;
                row.isManaged = false;
                row.isChecked = false;
            }
        });
        ReportRestore(result);
        EndLockedCommand();
    });
}

void FileCommands::ReportRestore(const RestoreResult& result)
{
    QStringList parts;
    if (!result.restored.empty()) parts << QStringLiteral("Files successfully restored!");
    if (result.pathTaken == 1) parts << QStringLiteral("1 file stays in the Trash because its path is taken again.");
    if (result.pathTaken > 1) {
        parts << QStringLiteral("%1 files stay in the Trash because their paths are taken again.").arg(result.pathTaken);
    }
    if (result.failed > 0) {
        parts << (result.failed == 1 ? QStringLiteral("1 file could not be restored.")
                                     : QStringLiteral("%1 files could not be restored.").arg(result.failed));
    }
    if (parts.isEmpty()) parts << QStringLiteral("There are no deleted files to restore.");
    prompter_.Information(host_.DialogParent(), parts.join(QStringLiteral("\n\n")));
}

void FileCommands::MarkGroupNotDuplicates()
{
    if (!IsIdle() || model_.List().rows.empty()) return;
    const std::optional<std::size_t> position = FocusedPosition();
    if (!position) return;
    const BusyScope busy(isBusy_);
    const std::vector<ResultRow>& rows = model_.List().rows;
    const int64_t group = rows[*position].group;
    MarkedGroup keys;
    bool isEveryFileKnown = true;
    for (const ResultRow& row : rows) {
        if (row.group != group || row.isManaged) continue;
        isEveryFileKnown = isEveryFileKnown && row.identity.isKnown;
        keys.push_back({row.identity.device, row.identity.inode, row.size, row.modifiedNs});
    }
    const bool isRemembered = isEveryFileKnown && keys.size() >= 2 && AddNotDuplicates(NotDuplicatesPath(), keys) == 0;
    prompter_.Information(host_.DialogParent(), isRemembered
                                                    ? QStringLiteral("This group will be left out of later scans.")
                                                    : QStringLiteral("Unable to remember this group."));
}

}  // namespace tallowmere
