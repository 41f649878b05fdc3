#pragma once
// The Manage menu's file commands: one call per command. They read the rows of the results
// list, ask through the prompter and the dialog seam, change the files through fileops/, mark
// the rows they dealt with as managed and refresh the summary line. Batches lock the Step 3
// commands while they run, show their busy picture and progress and report once: when at least
// one file succeeded, or when files were left because they changed since the scan, (a move)
// cannot leave their folder or (the Trash) cannot go to the Trash. Single-file commands report
// each outcome. Before a file is removed (delete, Trash, move) it is matched against the scan; a
// file only touched since is compared again with its group. The batches and the export's text
// run on the job runner: the rows are read on the window's thread before and marked there after.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileops/FileOutcome.h"
#include "fileops/RestoreJournal.h"
#include "results/DeleteMode.h"
#include "results/KeepRules.h"

namespace tallowmere {

class FileCommandDialogs;
class FileCommandHost;
class JobContext;
class JobObserver;
class JobRunner;
class Prompter;
class ResultTableModel;
struct ResultRow;

class FileCommands {
public:
    // runner: where the batches and the export's text are worked out, off the window's thread.
    FileCommands(ResultTableModel& model, Prompter& prompter, FileCommandDialogs& dialogs, FileCommandHost& host,
                 JobRunner& runner);

    // True from a command's first question to its end, its work on the runner included; every
    // command returns at once meanwhile.
    bool IsBusy() const { return isBusy_; }

    void DeleteThisFile();         // mnuDeleteFile: the focused row
    void DeleteSelectedFiles();    // mnuDeleteSelectedFiles
    void CopySelectedFiles();      // mnuCopySelectedFiles
    void MoveSelectedFiles();      // mnuMoveSelectedFilesFolder
    void RenameThisFile();         // mnuRenameFile: the focused row
    void ExportToClipboard();      // mnuExportClipboard
    void ExportToFile();           // mnuExportTxt
    void OpenContainingFolder();   // mnuOpenFolderFile: the focused row

    // Select Duplicates, Keeping: the pixel counts of "The Largest Picture" are read on the runner.
    void SelectDuplicatesKeeping(KeepRule rule);
    void ReplaceSelectedWithHardLinks();  // mnuReplaceWithHardLinks
    void RestoreLastDeletedFiles();       // mnuRestoreDeleted
    void MarkGroupNotDuplicates();        // mnuMarkNotDuplicates: the focused row's group

    // Reads a photo's pixel count on the runner's worker, in the decoder helpers; 0 when unknown.
    using PixelCounter = std::function<uint64_t(const ScannedFile&)>;
    void SetPixelCounter(PixelCounter counter) { pixelCounter_ = std::move(counter); }

private:
    enum class Transfer { Copy, Move };
    enum class ExportTarget { Clipboard, TextFile };

    struct SelectedFiles;
    struct Leftovers;
    struct BatchResult;
    class BusyScope;
    class BatchObserver;
    class ExportObserver;
    using MembersOf = std::function<std::vector<ScannedFile>(std::size_t position)>;
    // A batch's work on the worker: the files to the fileops batch, an outcome for each.
    using BatchWork =
        std::function<std::vector<FileOutcome>(const std::vector<ScannedFile>&, JobObserver&, Leftovers&)>;
    // A batch's message on the window's thread.
    using BatchReport = std::function<void(const Leftovers&, bool isAnyDone)>;

    bool IsIdle() const;
    std::optional<std::size_t> FocusedPosition() const;
    SelectedFiles CollectSelectedFiles(bool isRemoving) const;
    std::vector<ScannedFile> GroupMembersOf(std::size_t position, const std::vector<std::size_t>& removed) const;
    // On the worker: the files a removal may go on with; membersOf runs on the window's thread,
    // as a call of the job.
    static SelectedFiles KeepUnchanged(SelectedFiles selected, int accuracy, JobContext& context,
                                       const MembersOf& membersOf, Leftovers& leftovers);
    static void CountLeftovers(const std::vector<FileOutcome>& outcomes, bool isMove, Leftovers& leftovers);
    bool MarkSucceeded(const std::vector<std::size_t>& positions, const std::vector<FileOutcome>& outcomes);
    bool IsStillRow(std::size_t position, const ScannedFile& file) const;
    void ReportBatch(const QString& success, bool isAnyDone, const Leftovers& leftovers, const QString& verb);
    void RunBatch(const QString& pictureName, bool isRemoving, BatchWork work, BatchReport report);
    void EndLockedCommand();

    void RemoveFocusedFile(DeleteMode mode, std::size_t position, const ScannedFile& file);
    bool IsProtected(const ResultRow& row) const;
    void ApplyKeepRule(KeepRule rule, const std::vector<uint64_t>& pixels);
    void CountPixelsThenKeep();
    void ReportRestore(const RestoreResult& result);
    void RemoveSelectedFiles(DeleteMode mode);
    void TransferSelected(Transfer transfer);
    void TransferSelectedFiles(Transfer transfer, const std::string& folder);
    void Export(ExportTarget target);
    void ExportDuplicateList(ExportTarget target);
    void DeliverExport(ExportTarget target, std::string text);
    void EndExport();
    void ReportExport(const QString& text);
    void ReportExportFailure();

    ResultTableModel& model_;
    Prompter& prompter_;
    FileCommandDialogs& dialogs_;
    FileCommandHost& host_;
    JobRunner& runner_;
    PixelCounter pixelCounter_;
    bool isBusy_ = false;
};

// The file as the scan listed it, for an operation on the row's file. A command that removes the
// file (delete, Trash, move) also checks its identity and modification time; copy and rename check
// the size only. A time of 0 or an unknown identity means the scan did not record it.
ScannedFile ScannedFileOf(const ResultRow& row, bool isRemoving);

}  // namespace tallowmere
