#pragma once
// The Manage menu's file commands: one call per command. They read the rows of the results
// list, ask through the prompter and the dialog seam, change the files through fileops/, mark
// the rows they dealt with as managed and refresh the summary line. Batches lock the Step 3
// commands while they run, show their busy picture and progress and report once: when at least
// one file succeeded, or when files were left because they changed since the scan, (a move)
// cannot leave their folder or (the Trash) cannot go to the Trash. Single-file commands report each outcome. Before a file is removed
// (delete, Trash, move) it is matched against the scan; a file only touched since is compared
// again with its group.

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "fileops/FileOutcome.h"
#include "fileops/ScanMatch.h"
#include "results/DeleteMode.h"

namespace tallowmere {

class FileCommandDialogs;
class FileCommandHost;
class JobObserver;
class Prompter;
class ResultTableModel;
struct ResultRow;

class FileCommands {
public:
    FileCommands(ResultTableModel& model, Prompter& prompter, FileCommandDialogs& dialogs, FileCommandHost& host);

    // True while a command runs (it may be yielding); every command returns at once meanwhile.
    bool IsBusy() const { return isBusy_; }

    void DeleteThisFile();         // mnuDeleteFile: the focused row
    void DeleteSelectedFiles();    // mnuDeleteSelectedFiles
    void CopySelectedFiles();      // mnuCopySelectedFiles
    void MoveSelectedFiles();      // mnuMoveSelectedFilesFolder
    void RenameThisFile();         // mnuRenameFile: the focused row
    void ExportToClipboard();      // mnuExportClipboard
    void ExportToFile();           // mnuExportTxt
    void OpenContainingFolder();   // mnuOpenFolderFile: the focused row

private:
    enum class Transfer { Copy, Move };
    enum class ExportTarget { Clipboard, TextFile };

    // The selected rows as the batches get them: list positions and the files they name.
    struct SelectedFiles {
        std::vector<std::size_t> positions;
        std::vector<ScannedFile> files;
    };
    // What a batch that removes files left undone, for its closing message.
    struct Leftovers {
        std::size_t changed = 0;      // changed since the scan
        std::size_t unremovable = 0;  // a move's sources that cannot leave their folder
        std::size_t unreached = 0;    // gone, or a link on the way, before the removal began
        std::size_t notInTrash = 0;   // files the Trash refused for another reason; never deleted instead
    };

    class BusyScope;
    class Step3Lock;
    class ProgressScope;

    std::optional<std::size_t> FocusedPosition() const;
    SelectedFiles CollectSelectedFiles(bool isRemoving) const;
    SelectedFiles KeepUnchanged(SelectedFiles selected, JobObserver& observer, Leftovers& leftovers) const;
    ScanMatch MatchScanOf(ScannedFile& file, std::size_t position, const std::vector<std::size_t>& removed) const;
    bool MarkSucceeded(const std::vector<std::size_t>& positions, const std::vector<FileOutcome>& outcomes);
    bool IsStillRow(std::size_t position, const ScannedFile& file) const;
    static void CountLeftovers(const std::vector<FileOutcome>& outcomes, bool isMove, Leftovers& leftovers);
    void ReportBatch(const QString& success, bool isAnyDone, const Leftovers& leftovers, const QString& verb);

    void RemoveFocusedFile(DeleteMode mode, std::size_t position, const ScannedFile& file);
    void RemoveSelectedFiles(DeleteMode mode);
    void TransferSelected(Transfer transfer);
    void TransferSelectedFiles(Transfer transfer, const std::string& folder);
    void Export(ExportTarget target);
    void ExportDuplicateList(ExportTarget target);
    void ReportExport(const QString& text);
    void ReportExportFailure();

    ResultTableModel& model_;
    Prompter& prompter_;
    FileCommandDialogs& dialogs_;
    FileCommandHost& host_;
    bool isBusy_ = false;
};

// The file as the scan listed it, for an operation on the row's file. A command that removes the
// file (delete, Trash, move) also checks its identity and modification time; copy and rename check
// the size only. A time of 0 or an unknown identity means the scan did not record it.
ScannedFile ScannedFileOf(const ResultRow& row, bool isRemoving);

}  // namespace tallowmere
