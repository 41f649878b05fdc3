// The file commands of Step 3 over real files in temporary folders: what they do to the files,
// the rows they mark, the messages they show and the locking around them. XDG_DATA_HOME and HOME
// point into each test's folder, so the real Trash is never touched.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QUrl>
#include <QtTest>
#include <string>
#include <vector>

#include "fileops/NotDuplicatesFile.h"
#include "results/FileCommands.h"
#include "results/LoadResults.h"
#include "results/ResultTableModel.h"
#include "scan/RunScan.h"
#include "support/FileOpsSupport.h"
#include "support/ScriptedFileCommands.h"
#include "support/ScriptedPrompter.h"
#include "support/TempTree.h"
#include "widgets/InlineJobRunner.h"

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// The text DeleteThisFile is expected to show for every failure, whatever the cause. Messages are
// compared exactly, so these strings must match the commands' own text character for character.
const QString kDeleteFailed =
    QStringLiteral("Unable to delete the selected file. Please make sure the file is not write protected!");
// Expected whenever a rename cannot go ahead: a name already taken, a name holding a slash, or a
// file that is gone.
const QString kRenameFailed = QStringLiteral(
    "Failed to rename file. Please make sure the file is exists or you have the necessary permission!");
// Expected both as an information box and as the last status message when the export file cannot
// be written.
const QString kExportFailed =
    QStringLiteral("An unexpected error has accured! Please make sure the disk is not full or write protected.");
// Shown alone when not one selected file reached the Trash. The files keep their selection so the
// user can try again.
const QString kNoneSentToTrash =
    QStringLiteral("Unable to send the selected files to the recycle bin. They were not deleted and stay selected.");
// Shown after the success line, separated by an empty line, when some selected files reached the
// Trash and others did not.
const QString kSomeNotSentToTrash = QStringLiteral(
    "Unable to send some of the selected files to the recycle bin. They were not deleted and stay selected.");
// The single-file answer when the focused file differs from what the scan saw. The batch commands
// instead count such files inside their success message.
const QString kFileChanged = QStringLiteral("The file has changed since the scan. Please scan again.");

// One test's world: a folder tree, its own Trash and home, the list over the files and the
// commands with scripted answers.
struct Bench {
    // Declared first because members are built in declaration order, and the two environment
    // members below take their paths from it. Root() ends with a slash, which is why paths below
    // are joined without one.
    TempTree tree;
    // Needs tree to exist already. Moving this member above tree would call Folder on an object
    // that has not been built yet.
    ScopedEnv home{"HOME", tree.Folder("home")};
    // The Trash lands in data/Trash under the tree. TrashPath below builds on the same folder.
    ScopedEnv data{"XDG_DATA_HOME", tree.Root() + "data"};
    // The list every command reads its rows from and marks. Tests inspect it after each command
    // through RowOf.
    ResultTableModel model;
    // Answers come from the queues the tests fill (folders, saveNames, answers). What was shown is
    // recorded in informations, notices, questions and pickerTitles, and the tests compare these
    // lists.
    ScriptedPrompter prompter;
    // Serves the delete and rename dialogs from deleteModes and newNames. It counts delete dialogs
    // and records the old names offered. An empty deleteModes queue acts as a No, as
    // NoInTheDeleteDialogChangesNothing relies on.
    ScriptedFileCommandDialogs dialogs;
    // Records the window calls (Disable, Busy, Hide, Enable, Refresh), status messages and
    // progress. It also supplies protectedFolders, which the keep and remove commands respect.
    RecordingHost host;
    // The tests check files and rows right after each command returns, so they rely on this runner
    // finishing the work before the call returns.
    InlineJobRunner runner;
    // Must stay the last member: it binds references to the five members above, which are only
    // ready once they have been built.
    FileCommands commands{model, prompter, dialogs, host, runner};

    // Loads the list from (path, group) pairs, sizes taken from the files.
    void Load(const std::vector<std::pair<std::string, int64_t>>& files)
    {
        // Each file's size is read from disk by Scanned, so every file must already exist when
        // Load runs. Group numbers are taken as given, not worked out.
        std::vector<DuplicateEntry> list;
        for (const auto& [path, group] : files) list.push_back({path, Scanned(path).size, group});
        model.Load(BuildResultList(list));
    }
    // Scans the folder as the window does (Low accuracy) and loads the groups it found, with the
    // scan's accuracy, as Fix does.
    void ScanAndLoad(const std::string& folder)
    {
        // The folder list, sub-folder search and pattern mirror a scan from the window. The
        // pattern "*.JPG;" also finds the lower-case .jpg files here, as the four-row checks below
        // show.
        ScanSetup setup;
        setup.lstFolders = {folder};
        setup.isCheckSubFolders = true;
        setup.includeText = "*.JPG;";
        setup.options.sldMaxResults = 0;
        setup.options.chkCrashProtection = false;
        ScanParameters optionVariables;
        ScanState state;
        ScanControl control;
        ScanObserver observer;
        ScanClock clock;
        // Runs the whole scan before returning. The duplicate groups it found end up in
        // state.duplicates.
        RunScan(setup, optionVariables, state, control, observer, clock);
        ResultList list = BuildResultList(state.duplicates);
        // Without this copy the loaded list would not carry the accuracy the scan ran with.
        list.accuracy = state.parameters.accuracy;
        model.Load(std::move(list));
    }
    // Linear search by full path. A path with no row ends the run through qFatal rather than
    // returning a wrong index, so a mistyped path in a test fails at once.
    std::size_t Row(const std::string& path) const
    {
        const auto& rows = model.List().rows;
        for (std::size_t p = 0; p < rows.size(); ++p) {
            if (rows[p].fullPath == path) return p;
        }
        qFatal("no row for %s", path.c_str());
    }
    // Looks the row up again on each call and returns a reference into the model's current list,
    // so it always shows marks made since the last command.
    const ResultRow& RowOf(const std::string& path) const { return model.List().rows[Row(path)]; }
    // Focus takes a signed row; OpenFolderHandsTheFoldersUrlToTheDesktop passes -1 for no focused
    // row.
    void Focus(const std::string& path) { model.SetFocusedRow(static_cast<int64_t>(Row(path))); }
    void Check(const std::string& path, bool isChecked)
    {
        const std::size_t row = Row(path);
        // Changes only the tick and goes through UpdateRows like the commands do, leaving every
        // other field of the row as it was.
        model.UpdateRows([&](ResultList& list) { list.rows[row].isChecked = isChecked; });
    }
    // Follows the freedesktop Trash layout: files/ holds the content and info/ holds one
    // .trashinfo per file.
    std::string TrashPath(const std::string& name) const { return tree.Root() + "data/Trash/" + name; }
};

// 3000 bytes of one character. Equal fills give identical files of equal size; a different fill
// keeps the size but changes the bytes, which is how the tests make edited and replaced files.
std::string Content(char fill)
{
    return std::string(3000, fill);
}

// The host calls a batch command makes when it runs locked: it disables the window, shows the busy
// picture, hides, then enables and refreshes. A declined dialog or a cancelled picker gives only
// Disable, Enable, Refresh.
QStringList LockedBatch(const QString& picture)
{
    return {"Disable", "Busy " + picture, "Hide", "Enable", "Refresh"};
}

}  // namespace

// Receives the URLs the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name passed to setUrlHandler, so it must stay a slot
    // and keep the name Open.
    void Open(const QUrl& url) { urls << url; }
};

class FileCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // ExportToFile and ExportToClipboard are not part of this check. Every command called here
    // must return without showing any dialog, prompt or picker and without touching the window.
    void EveryCommandDoesNothingOnAnEmptyList()
    {
        Bench bench;
        bench.commands.DeleteThisFile();
        bench.commands.DeleteSelectedFiles();
        bench.commands.CopySelectedFiles();
        bench.commands.MoveSelectedFiles();
        bench.commands.RenameThisFile();
        bench.commands.OpenContainingFolder();
        QCOMPARE(bench.dialogs.deleteDialogs, 0);
        QVERIFY(bench.dialogs.oldNames.isEmpty());
        QVERIFY(bench.prompter.informations.isEmpty());
        QVERIFY(bench.prompter.pickerTitles.isEmpty());
        QVERIFY(bench.host.calls.isEmpty());
    }

    // After Load the first row of each group is unticked and the rest are ticked, as the next test
    // shows. Unticking b therefore leaves nothing selected, and each batch command only asks for a
    // selection.
    void BatchCommandsWithoutSelectionOnlyAsk()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        bench.Check(b, false);
        bench.commands.DeleteSelectedFiles();
        bench.commands.CopySelectedFiles();
        bench.commands.MoveSelectedFiles();
        QCOMPARE(bench.prompter.informations,
                 QStringList({"Please select files to be deleted!", "Please select files to be copied!",
                              "Please select files to be moved!"}));
        QCOMPARE(bench.dialogs.deleteDialogs, 0);
        QVERIFY(bench.prompter.pickerTitles.isEmpty());
        QVERIFY(bench.host.calls.isEmpty());
    }

    void SelectedFilesGoToTheTrashAndCanBeRestored()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        const std::string c = bench.tree.File("a/y y.png", Content('y'));
        const std::string d = bench.tree.File("c/y y.png", Content('y'));
        bench.Load({{a, 0}, {b, 0}, {c, 1}, {d, 1}});
        // One queued answer for the one delete dialog this command shows.
        bench.dialogs.deleteModes = {DeleteMode::Recycle};

        bench.commands.DeleteSelectedFiles();

        // a and c are the first rows of their groups, so Load left them unticked and they stay.
        QVERIFY(Exists(a) && Exists(c));
        QVERIFY(!Exists(b) && !Exists(d));
        QCOMPARE(ReadAll(bench.TrashPath("files/x.jpg")), Content('x'));
        // The info file records the original path, and that path starts with the tree's root.
        QVERIFY(ReadAll(bench.TrashPath("info/x.jpg.trashinfo")).find("Path=" + bench.tree.Root()) != std::string::npos);
        // The name with a space keeps its exact form inside the Trash.
        QVERIFY(Exists(bench.TrashPath("files/y y.png")));
        QVERIFY(bench.RowOf(b).isManaged && bench.RowOf(d).isManaged);
        QVERIFY(!bench.RowOf(a).isManaged && !bench.RowOf(c).isManaged);
        QCOMPARE(bench.prompter.informations, QStringList({"File successfully deleted!"}));
        QCOMPARE(bench.host.calls, LockedBatch("imgDeletingFiles"));
        // The progress reported last must be exactly 100 once the batch ends.
        QCOMPARE(bench.host.progress.back(), 100.0);
    }

    // Five copies of one file, each with its own hazard except a (kept unticked) and plain
    // (deleted).
    void PermanentDeletionPassesOverFilesItMayNotDelete()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string readOnly = bench.tree.File("b/x.jpg", Content('x'));
        const std::string edited = bench.tree.File("c/x.jpg", Content('x'));
        const std::string gone = bench.tree.File("d/x.jpg", Content('x'));
        const std::string plain = bench.tree.File("e/x.jpg", Content('x'));
        bench.Load({{a, 0}, {readOnly, 0}, {edited, 0}, {gone, 0}, {plain, 0}});
        ::chmod(readOnly.c_str(), 0444);
        // Rewrites c with six more bytes, so its size no longer matches the scan and it counts as
        // changed.
        bench.tree.File("c/x.jpg", Content('x') + "edited");
        ::unlink(gone.c_str());
        bench.dialogs.deleteModes = {DeleteMode::Permanent};

        bench.commands.DeleteSelectedFiles();

        QVERIFY(!Exists(plain));
        QVERIFY(Exists(a) && Exists(readOnly) && Exists(edited));
        QVERIFY(bench.RowOf(plain).isManaged);
        // All three failures keep their tick so the user can act again. Only the changed file is
        // counted in the message; the read-only and the missing file are not mentioned.
        for (const std::string& failed : {readOnly, edited, gone}) QVERIFY(bench.RowOf(failed).IsSelected());
        QCOMPARE(bench.prompter.informations,
                 QStringList({"File successfully deleted!\n\n"
                              "1 file has changed since the scan and was not deleted. Please scan again."}));
        // Permanent deletion never creates the Trash folders.
        QVERIFY(!Exists(bench.TrashPath("files")));
    }

    void AFileEditedSinceTheScanIsNotThrownAway()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.ScanAndLoad(bench.tree.Root());
        // The scan saw another modification time than the file has now: same size, new content.
        bench.tree.File("b/x.jpg", Content('z'));
        // Subtracts 5'000'000'000 from the file's current time value, so the row's recorded time
        // is that far behind the file and no longer matches it.
        bench.model.UpdateRows([&](ResultList& list) { list.rows[bench.Row(b)].modifiedNs = Scanned(b).modifiedNs.value() - 5'000'000'000; });
        // The same file goes through both modes in turn; neither may remove it.
        for (DeleteMode mode : {DeleteMode::Recycle, DeleteMode::Permanent}) {
            bench.dialogs.deleteModes = {mode};
            bench.commands.DeleteSelectedFiles();
        }
        QCOMPARE(ReadAll(b), Content('z'));
        QVERIFY(Exists(a));
        QVERIFY(bench.RowOf(b).IsSelected());
        // Nothing succeeded, yet the user hears why each time.
        const QString changed = QStringLiteral("1 file has changed since the scan and was not deleted. Please scan again.");
        // Each run reports the change even though nothing was deleted, which is why the changed
        // line stands alone without the success line.
        QCOMPARE(bench.prompter.informations, QStringList({changed, changed}));
    }

    void FilesThatCannotGoToTheTrashAreReported()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        const std::string c = bench.tree.File("c/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}, {c, 0}});
        // A Trash that is a link is no Trash: nothing can go there.
        bench.tree.Folder("data");
        bench.tree.Folder("elsewhere");
        // The link is made at data/Trash and points to the real folder elsewhere. It is not made
        // the other way round.
        std::filesystem::create_directory_symlink(bench.tree.Path("elsewhere"), bench.tree.Path("data/Trash"));
        bench.dialogs.deleteModes = {DeleteMode::Recycle};
        bench.commands.DeleteSelectedFiles();
        QCOMPARE(bench.prompter.informations, QStringList({kNoneSentToTrash}));
        QVERIFY(Exists(b) && Exists(c));
        QVERIFY(bench.RowOf(b).IsSelected() && bench.RowOf(c).IsSelected());

        // Some go, one gone meanwhile stays selected: both are told, in one message.
        std::filesystem::remove(bench.tree.Path("data/Trash"));
        ::unlink(c.c_str());
        bench.prompter.informations.clear();
        bench.dialogs.deleteModes = {DeleteMode::Recycle};
        bench.commands.DeleteSelectedFiles();
        QCOMPARE(bench.prompter.informations, QStringList({"File successfully deleted!\n\n" + kSomeNotSentToTrash}));
        QVERIFY(!Exists(b));
        // b is marked as handled while c, missing, keeps its tick. Both outcomes come in the one
        // message checked above.
        QVERIFY(bench.RowOf(b).isManaged && bench.RowOf(c).IsSelected());
    }

    // The scan's group: a photo, a copy only touched since (same bytes, new time), one edited in
    // place (same size) and one replaced by another photo of the same size and time, all but the
    // first ticked. Every command that removes files removes only the touched copy.
    void RemovingCommandsTellTouchedFromChangedFiles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("2 files have changed since the scan and were not %1. Please scan again.");
        QTest::newRow("trash") << "trash" << "File successfully deleted!\n\n" + changed.arg("deleted");
        QTest::newRow("permanent") << "permanent" << "File successfully deleted!\n\n" + changed.arg("deleted");
        QTest::newRow("move") << "move" << "Files successfully moved!\n\n" + changed.arg("moved");
    }
    void RemovingCommandsTellTouchedFromChangedFiles()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        Bench bench;
        const std::string photo = bench.tree.File("p/a/x.jpg", Content('x'));
        const std::string touched = bench.tree.File("p/b/x.jpg", Content('x'));
        const std::string edited = bench.tree.File("p/c/x.jpg", Content('x'));
        const std::string replaced = bench.tree.File("p/d/x.jpg", Content('x'));
        const std::string target = bench.tree.Folder("target");
        // Only p is scanned, so files later written into target never join the list.
        bench.ScanAndLoad(bench.tree.Path("p"));
        // The four copies form one group of four; the cases below depend on it.
        QCOMPARE(bench.model.List().rows.size(), std::size_t{4});
        // Changes only the time, not the bytes. This is the one file every removing command may
        // take.
        Touch(touched);
        std::string edit = Content('x');
        // Changes the first byte so the size stays 3000. The Touch below then also moves its time.
        edit[0] = 'e';
        bench.tree.File("p/c/x.jpg", edit);
        Touch(edited);
        // New bytes with the scan's size and time kept. The time and size checks match the scan,
        // yet the test still expects the file to stay.
        ReplaceKeepingSizeAndTime(replaced, Content('r'));

        if (command == "move") {
            bench.prompter.folders = {QString::fromStdString(target)};
            bench.commands.MoveSelectedFiles();
        } else {
            bench.dialogs.deleteModes = {command == "trash" ? DeleteMode::Recycle : DeleteMode::Permanent};
            bench.commands.DeleteSelectedFiles();
        }

        QVERIFY(!Exists(touched));
        QVERIFY(bench.RowOf(touched).isManaged);
        QCOMPARE(ReadAll(photo), Content('x'));
        QCOMPARE(ReadAll(edited), edit);
        QCOMPARE(ReadAll(replaced), Content('r'));
        // The edited and replaced copies keep their ticks; the photo was never ticked.
        QVERIFY(bench.RowOf(edited).IsSelected() && bench.RowOf(replaced).IsSelected());
        if (command == "move") {
            QCOMPARE(ReadAll(target + "x.jpg"), Content('x'));
            // The touched file arrives under its own name with no numbered second copy, because it
            // is the only one moved.
            QVERIFY(!Exists(target + "x(1).jpg"));
        }
        QCOMPARE(bench.prompter.informations, QStringList({message}));
    }

    // When every other member of the group goes too, a touched file is compared with one of them
    // that is still as the scan saw it.
    void ATouchedFileWhoseWholeGroupGoesIsComparedWithAnother()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.ScanAndLoad(bench.tree.Root());
        // Ticks both files, so the group has no unticked member left to compare b with.
        bench.model.SelectAll();
        Touch(b);
        bench.dialogs.deleteModes = {DeleteMode::Permanent};
        bench.commands.DeleteSelectedFiles();
        // b was compared with a while a still matched the scan, so both are removed and the plain
        // success message stands alone.
        QVERIFY(!Exists(a) && !Exists(b));
        QCOMPARE(bench.prompter.informations, QStringList({"File successfully deleted!"}));
    }


    void NoInTheDeleteDialogChangesNothing()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        bench.commands.DeleteSelectedFiles();
        // The dialog was shown once; no queued mode means the answer is No.
        QCOMPARE(bench.dialogs.deleteDialogs, 1);
        QVERIFY(Exists(b) && bench.RowOf(b).IsSelected());
        // The lock is taken and released, but no busy picture is shown because no work started.
        QCOMPARE(bench.host.calls, QStringList({"Disable", "Enable", "Refresh"}));
        QVERIFY(bench.prompter.informations.isEmpty());
    }

    // Each row pairs a delete mode with one fault prepared before the command runs. An empty fault
    // means the delete must succeed.
    void DeleteThisFileReportsEachOutcome_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        const int recycle = int(DeleteMode::Recycle);
        const int permanent = int(DeleteMode::Permanent);
        QTest::newRow("recycle") << recycle << "" << "File successfully sent to recycle bin!";
        QTest::newRow("recycle gone") << recycle << "gone" << kDeleteFailed;
        QTest::newRow("recycle through a link") << recycle << "link" << kDeleteFailed;
        QTest::newRow("recycle without a Trash") << recycle << "no trash" << kDeleteFailed;
        QTest::newRow("permanent") << permanent << "" << "File successfully deleted!";
        QTest::newRow("permanent read-only") << permanent << "read-only" << kDeleteFailed;
        QTest::newRow("permanent gone") << permanent << "gone" << kDeleteFailed;
        QTest::newRow("permanent through a link") << permanent << "link" << kDeleteFailed;
    }
    void DeleteThisFileReportsEachOutcome()
    {
        QFETCH(int, mode);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        // A name starting with a dash and holding quotes and a space. It must reach the file
        // system exactly as it stands.
        const std::string b = bench.tree.File("b/-x \"q\".jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        bench.Focus(b);
        if (fault == "gone") ::unlink(b.c_str());
        if (fault == "read-only") ::chmod(b.c_str(), 0444);
        // A Trash that is a link, as in FilesThatCannotGoToTheTrashAreReported, so nothing can be
        // sent there.
        if (fault == "no trash") {
            bench.tree.Folder("data");
            bench.tree.Folder("elsewhere");
            std::filesystem::create_directory_symlink(bench.tree.Path("elsewhere"), bench.tree.Path("data/Trash"));
        }
        if (fault == "link") {
            // The folder swapped for a link to a folder that holds a file of the same name.
            bench.tree.File("elsewhere/-x \"q\".jpg", Content('x'));
            std::filesystem::rename(bench.tree.Path("b"), bench.tree.Path("b-old"));
            // The row's path now resolves through a link into elsewhere, and the command must
            // refuse rather than delete the file found there.
            std::filesystem::create_directory_symlink(bench.tree.Path("elsewhere"), bench.tree.Path("b"));
        }
        bench.dialogs.deleteModes = {DeleteMode(mode)};

        bench.commands.DeleteThisFile();

        const bool isDone = fault.isEmpty();
        QCOMPARE(bench.prompter.informations, QStringList({message}));
        QCOMPARE(bench.RowOf(b).isManaged, isDone);
        QVERIFY(Exists(a));
        if (isDone) QVERIFY(!Exists(b));
        // Only read-only and no-trash leave b in place. gone has no file, and in link the original
        // sits in b-old.
        if (fault == "read-only" || fault == "no trash") QVERIFY(Exists(b));
        if (fault == "link") QVERIFY(Exists(bench.tree.Path("elsewhere/-x \"q\".jpg")));
        // DeleteThisFile never takes the lock; the window is only refreshed.
        QCOMPARE(bench.host.calls, QStringList({"Refresh"}));  // nothing is locked
    }

    // Only a touched file may go. An edited or replaced file gets kFileChanged in both modes.
    void DeleteThisFileOfATouchedOrChangedFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const int recycle = int(DeleteMode::Recycle);
        const int permanent = int(DeleteMode::Permanent);
        QTest::newRow("recycle touched") << recycle << "touched" << "File successfully sent to recycle bin!";
        QTest::newRow("recycle edited") << recycle << "edited" << kFileChanged;
        QTest::newRow("recycle replaced") << recycle << "replaced" << kFileChanged;
        QTest::newRow("permanent touched") << permanent << "touched" << "File successfully deleted!";
        QTest::newRow("permanent edited") << permanent << "edited" << kFileChanged;
        QTest::newRow("permanent replaced") << permanent << "replaced" << kFileChanged;
    }
    void DeleteThisFileOfATouchedOrChangedFile()
    {
        QFETCH(int, mode);
        QFETCH(QString, change);
        QFETCH(QString, message);
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.ScanAndLoad(bench.tree.Root());
        bench.Focus(b);
        // The edit keeps the size; the Touch on the next line then moves the time as well.
        if (change == "edited") bench.tree.File("b/x.jpg", Content('z'));
        if (change != "replaced") Touch(b);
        // The replaced case skips Touch because the helper already restores the scan's size and
        // time.
        if (change == "replaced") ReplaceKeepingSizeAndTime(b, Content('z'));
        bench.dialogs.deleteModes = {DeleteMode(mode)};

        bench.commands.DeleteThisFile();

        const bool isDone = change == "touched";
        QCOMPARE(bench.prompter.informations, QStringList({message}));
        QCOMPARE(bench.RowOf(b).isManaged, isDone);
        QCOMPARE(Exists(b), !isDone);
        // a was never focused and must keep its bytes in every case.
        QCOMPARE(ReadAll(a), Content('x'));
    }

    void CopiesGetFreeNumberedNamesAndReplaceNothing()
    {
        Bench bench;
        const std::string img1 = bench.tree.File("a/IMG_0001.JPG", Content('i'));
        const std::string img2 = bench.tree.File("b/IMG_0001.JPG", Content('i'));
        const std::string x1 = bench.tree.File("a/x.png", Content('x'));
        const std::string x2 = bench.tree.File("b/x.png", Content('x'));
        const std::string x3 = bench.tree.File("c/x.png", Content('x'));
        const std::string target = bench.tree.Folder("target");
        // The target already holds the plain name and its first numbered name, so the incoming
        // copy must skip to (2).
        bench.tree.File("target/IMG_0001.JPG", "old");
        bench.tree.File("target/IMG_0001(1).JPG", "older");
        bench.Load({{img1, 0}, {img2, 0}, {x1, 1}, {x2, 1}, {x3, 1}});
        ::chmod(x2.c_str(), 0640);
        // Passes the target without its trailing slash; the command must still join names
        // correctly.
        bench.prompter.folders = {QString::fromStdString(target.substr(0, target.size() - 1))};

        bench.commands.CopySelectedFiles();

        QCOMPARE(bench.prompter.pickerTitles, QStringList({"Select folder"}));
        QCOMPARE(ReadAll(target + "IMG_0001.JPG"), std::string("old"));
        QCOMPARE(ReadAll(target + "IMG_0001(1).JPG"), std::string("older"));
        // The existing files keep their bytes and the copy takes the first free number, 2.
        QCOMPARE(ReadAll(target + "IMG_0001(2).JPG"), Content('i'));
        // Two selected files of one name: the first arrives as it is, the second numbered.
        QCOMPARE(ReadAll(target + "x.png"), Content('x'));
        // x2 and x3 share the name x.png. The first arrives as x.png, the second as x(1).png.
        QCOMPARE(ReadAll(target + "x(1).png"), Content('x'));
        QVERIFY(!Exists(target + "x(2).png"));
        struct stat copy {};
        ::stat((target + "x.png").c_str(), &copy);
        // The copy of x2 kept its 0640 mode and, on the next line, its modification time.
        QCOMPARE(copy.st_mode & 07777, 0640u);
        QCOMPARE(Scanned(target + "x.png").modifiedNs, Scanned(x2).modifiedNs);
        QVERIFY(Exists(img2) && Exists(x2) && Exists(x3));
        QVERIFY(bench.RowOf(img2).isManaged && bench.RowOf(x2).isManaged && bench.RowOf(x3).isManaged);
        // Copying marks the copied rows as handled but leaves the unticked first row alone; the
        // sources stay in place.
        QVERIFY(!bench.RowOf(img1).isManaged);
        QCOMPARE(bench.prompter.informations, QStringList({"Files successfully copied!"}));
        QCOMPARE(bench.host.calls, LockedBatch("imgCopying"));
    }

    void MovingIntoTheFilesOwnFolderNumbersIt()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/pic.jpg", Content('p'));
        const std::string b = bench.tree.File("b/pic.jpg", Content('p'));
        bench.Load({{a, 0}, {b, 0}});
        // The chosen folder is b's own folder, so pic.jpg is already taken there by the file being
        // moved.
        bench.prompter.folders = {QString::fromStdString(bench.tree.Path("b"))};

        bench.commands.MoveSelectedFiles();

        QVERIFY(!Exists(b));
        // The file is moved under the first free numbered name, pic(1).jpg, and the original name
        // is left empty.
        QCOMPARE(ReadAll(bench.tree.Path("b/pic(1).jpg")), Content('p'));
        QVERIFY(Exists(a));
        QVERIFY(bench.RowOf(b).isManaged);
        QCOMPARE(bench.prompter.informations, QStringList({"Files successfully moved!"}));
        QCOMPARE(bench.host.calls, LockedBatch("imgMovingFiles"));
    }

    void AMoveWhoseSourceStaysIsAFailure()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/pic.jpg", Content('p'));
        const std::string readOnly = bench.tree.File("b/pic.jpg", Content('p'));
        // A name with a leading dash, a newline and a byte that is not UTF-8 moves exactly.
        const std::string plain = bench.tree.File("c/-p\nq \xff.jpg", Content('p'));
        const std::string target = bench.tree.Folder("target");
        bench.Load({{a, 0}, {readOnly, 0}, {plain, 0}});
        ::chmod(readOnly.c_str(), 0444);

        bench.prompter.folders = {QString::fromStdString(target)};
        // Unticking plain leaves only the read-only file selected for the first move.
        bench.Check(plain, false);
        bench.commands.MoveSelectedFiles();
        // Only the read-only file was selected: no copy is left behind, and the user hears why.
        const QString unremovable =
            QStringLiteral("1 file could not be moved because it cannot be removed from its folder.");
        QVERIFY(Exists(readOnly));
        // Nothing was copied, so no stray copy waits in the target.
        QVERIFY(!Exists(target + "pic.jpg"));
        QVERIFY(bench.RowOf(readOnly).IsSelected());
        QCOMPARE(bench.prompter.informations, QStringList({unremovable}));

        bench.Check(plain, true);
        bench.prompter.folders = {QString::fromStdString(target)};
        bench.commands.MoveSelectedFiles();
        // The second run moves plain and again refuses the read-only file. Both outcomes share one
        // message, success first.
        QCOMPARE(bench.prompter.informations.last(), "Files successfully moved!\n\n" + unremovable);
        QVERIFY(bench.RowOf(plain).isManaged && !bench.RowOf(readOnly).isManaged);
        QCOMPARE(ReadAll(target + "-p\nq \xff.jpg"), Content('p'));
        QVERIFY(!Exists(plain));
        // Even on the second run the read-only file leaves no copy in the target.
        QVERIFY(!Exists(target + "pic.jpg"));
    }

    void ACancelledPickerChangesNothing()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        // No queued folder makes the picker return as cancelled.
        bench.commands.MoveSelectedFiles();
        QVERIFY(Exists(b) && bench.RowOf(b).IsSelected());
        QCOMPARE(bench.host.calls, QStringList({"Disable", "Enable", "Refresh"}));
        QVERIFY(bench.prompter.informations.isEmpty());
    }

    // Each row gives what the user typed and the full name expected; an empty expected name means
    // the rename must fail.
    void RenameKeepsTheExtensionAndNeverReplaces_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("newName");  // "" when the rename must fail
        QTest::newRow("new name") << "holiday" << "holiday.JPG";
        // A typed extension stays part of the name and the old extension .JPG is added after it.
        QTest::newRow("typed extension kept") << "new.png" << "new.png.JPG";
        // Blanks around the name are kept as typed; only an all-blank entry counts as empty, as
        // RenameOfAFileNoLongerThereFails shows.
        QTest::newRow("blanks as typed") << " spaced " << " spaced .JPG";
        QTest::newRow("letter case only") << "img_0001" << "img_0001.JPG";
        QTest::newRow("taken name") << "taken" << "";
        // A name with a slash is refused and never reaches another folder; the check below
        // confirms no escape.JPG appears.
        QTest::newRow("slash pasted") << "../escape" << "";
        // Two dots become the file name ...JPG inside b rather than a step up to the parent
        // folder.
        QTest::newRow("dots stay a name in the folder") << ".." << "...JPG";
    }
    void RenameKeepsTheExtensionAndNeverReplaces()
    {
        QFETCH(QString, typed);
        QFETCH(QString, newName);
        Bench bench;
        const std::string a = bench.tree.File("a/IMG_0001.JPG", Content('i'));
        const std::string b = bench.tree.File("b/IMG_0001.JPG", Content('i'));
        bench.tree.File("b/taken.JPG", "someone else");
        bench.Load({{a, 0}, {b, 0}});
        bench.Focus(b);
        bench.dialogs.newNames = {typed};

        bench.commands.RenameThisFile();

        // The dialog is offered the name without its extension.
        QCOMPARE(bench.dialogs.oldNames, QStringList({"IMG_0001"}));
        // The file that owns the taken name keeps its bytes in every row.
        QCOMPARE(ReadAll(bench.tree.Path("b/taken.JPG")), std::string("someone else"));
        if (newName.isEmpty()) {
            QVERIFY(Exists(b));
            QVERIFY(!bench.RowOf(b).isManaged);
            QCOMPARE(bench.prompter.informations, QStringList({kRenameFailed}));
            QVERIFY(!Exists(bench.tree.Path("escape.JPG")));
        } else {
            QCOMPARE(ReadAll(bench.tree.Path("b/" + newName.toStdString())), Content('i'));
            QVERIFY(bench.RowOf(b).isManaged);
            QCOMPARE(bench.prompter.informations, QStringList({"File successfully renamed!"}));
        }
        QCOMPARE(bench.host.calls, QStringList({"Refresh"}));
    }

    void RenameOfAFileNoLongerThereFails()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        bench.Focus(b);
        ::unlink(b.c_str());
        bench.dialogs.newNames = {QStringLiteral("y")};
        bench.commands.RenameThisFile();
        QCOMPARE(bench.prompter.informations, QStringList({kRenameFailed}));
        // No, or a box left empty: nothing happens and nothing is said.
        bench.dialogs.newNames = {std::nullopt, QStringLiteral("   ")};
        bench.commands.RenameThisFile();
        bench.commands.RenameThisFile();
        QCOMPARE(bench.prompter.informations.size(), 1);
    }

    void ExportWritesTheListByteForByte()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        const std::string c = bench.tree.File("a/y.jpg", std::string(2048, 'y'));
        const std::string d = bench.tree.File("b/y.jpg", std::string(2048, 'y'));
        bench.Load({{a, 0}, {b, 0}, {c, 1}, {d, 1}});
        const std::string out = bench.tree.Path("list.txt");
        // The earlier file is longer than the new list. The exact comparison below shows no old
        // bytes are left at its end.
        bench.tree.File("list.txt", "an older and much longer list that the export replaces");
        bench.prompter.saveNames = {QString::fromStdString(out)};

        bench.commands.ExportToFile();

        const std::string size0 = bench.RowOf(a).sizeText;
        // Every group starts with an empty line, then a heading with the group number and size
        // text, then one path per line indented by four spaces. All lines end in CRLF, and the
        // file ends with one more CRLF. 2048 bytes divided by 1024 gives the 2.00 KB shown for
        // group 1.
        const std::string expected = "\r\nDuplicate Group: 0;     File size: " + size0 + "\r\n    " + a + "\r\n    " + b +
                                     "\r\n\r\nDuplicate Group: 1;     File size: 2.00 KB\r\n    " + c + "\r\n    " + d +
                                     "\r\n";
        QCOMPARE(ReadAll(out), expected);
        // No queued answer means No, so managed rows are kept.
        QCOMPARE(bench.prompter.questions, QStringList({"Clear Resolved Duplicates from the list before proceed?"}));
        QCOMPARE(bench.prompter.pickerTitles, QStringList({"Export Duplicate List"}));
        const QString saved = "Duplicate files list saved succesfully to: " + QString::fromStdString(out);
        QCOMPARE(bench.prompter.notices, QStringList({saved}));
        QCOMPARE(bench.host.statusMessages,
                 QStringList({"Creating list. Please wait...", "Creating list - 0%", "Creating list - 25%",
                              "Creating list - 50%", "Creating list - 75%", saved, "Creating list - 100%"}));
        // Export refreshes the window while it is still locked, unlike the batch commands, which
        // refresh last.
        QCOMPARE(bench.host.calls, QStringList({"Disable", "Refresh", "Enable"}));
        QCOMPARE(bench.model.rowCount(), 4);  // No to the question keeps the managed rows
    }

    void ExportQuotesNamesThatWouldForgeALine()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string forged = bench.tree.File("b/x.jpg\r\n    forged.jpg", Content('x'));
        bench.Load({{a, 0}, {forged, 0}});
        // A name holding CR, LF and the indent would forge a new list line. It is written in the
        // $'...' quoting form with \r and \n escaped, so it stays on one line.
        const std::string quoted = "$'" + bench.tree.Root() + "b/x.jpg\\r\\n    forged.jpg'";
        const std::string expected =
            "\r\nDuplicate Group: 0;     File size: " + bench.RowOf(a).sizeText + "\r\n    " + a + "\r\n    " + quoted;
        const std::string out = bench.tree.Path("list.txt");
        bench.prompter.saveNames = {QString::fromStdString(out)};

        bench.commands.ExportToFile();
        bench.commands.ExportToClipboard();

        QCOMPARE(ReadAll(out), expected + "\r\n");
        // The clipboard text is identical to the file except that it lacks the final CRLF.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));
    }

    void ExportAfterClearResolvedStartsWithTwoEmptyLines()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        const std::string c = bench.tree.File("a/y.jpg", std::string(2048, 'y'));
        const std::string d = bench.tree.File("b/y.jpg", std::string(2048, 'y'));
        const std::string e = bench.tree.File("c/y.jpg", std::string(2048, 'y'));
        bench.Load({{a, 0}, {b, 0}, {c, 1}, {d, 1}, {e, 1}});
        bench.model.MarkManaged(bench.Row(b));
        bench.model.MarkManaged(bench.Row(e));
        // A queued Yes to the question, so managed rows are cleared before the export.
        bench.prompter.answers = {true};

        bench.commands.ExportToClipboard();

        // Group 0 loses b and has only a left, so the whole group is dropped. Group 1 loses e and
        // keeps its number, and the list starts with two empty lines.
        const QString expected = QString::fromStdString("\r\n\r\nDuplicate Group: 1;     File size: 2.00 KB\r\n    " + c +
                                                        "\r\n    " + d);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QCOMPARE(bench.model.rowCount(), 2);
        const QString copied = QStringLiteral("Duplicate files list copied to clipboard succesfully!");
        QCOMPARE(bench.prompter.notices, QStringList({copied}));
        QCOMPARE(bench.host.statusMessages.last(), QStringLiteral("Creating list - 100%"));
        QCOMPARE(bench.host.calls.last(), QStringLiteral("Enable"));
    }

    void ExportOfAListThatClearsToNothingEndsQuietly()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        bench.model.MarkManaged(bench.Row(b));
        bench.prompter.answers = {true};
        bench.commands.ExportToFile();
        // Clearing left no rows, so the command stops before the picker and shows no message or
        // status.
        QCOMPARE(bench.model.rowCount(), 0);
        QVERIFY(bench.prompter.pickerTitles.isEmpty());
        QVERIFY(bench.prompter.notices.isEmpty() && bench.prompter.informations.isEmpty());
        QVERIFY(bench.host.statusMessages.isEmpty());
    }

    void AnUnwritableExportTargetIsReported()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        // A file where the folder should be: refused whoever runs the test.
        bench.prompter.saveNames = {QString::fromStdString(a + "/list.txt"), QString()};

        bench.commands.ExportToFile();
        QCOMPARE(bench.prompter.informations, QStringList({kExportFailed}));
        QCOMPARE(bench.host.statusMessages.last(), kExportFailed);
        QVERIFY(bench.prompter.notices.isEmpty());
        // The window is unlocked again even after a failed write.
        QCOMPARE(bench.host.calls, QStringList({"Disable", "Refresh", "Enable"}));

        // A cancelled save dialog writes nothing and says nothing.
        bench.host.calls.clear();
        bench.commands.ExportToFile();
        QCOMPARE(bench.prompter.informations.size(), 1);
        QCOMPARE(bench.host.calls, QStringList({"Disable", "Refresh", "Enable"}));
    }

    void OpenFolderHandsTheFoldersUrlToTheDesktop()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        // A folder name with a space, the byte 0xff, and the characters # and %. The URL must
        // encode each of them so that decoding returns the exact bytes.
        const std::string odd = bench.tree.File("b \xff#%/x.jpg", Content('x'));
        bench.Load({{a, 0}, {odd, 0}});
        UrlCatcher catcher;
        // Sends every file URL to the catcher instead of the desktop. It is removed again before
        // the test ends.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");

        bench.Focus(odd);
        bench.commands.OpenContainingFolder();
        QCOMPARE(catcher.urls.size(), 1);
        const QUrl url = catcher.urls.front();
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QCOMPARE(QByteArray::fromPercentEncoding(url.toEncoded(QUrl::RemoveScheme)).toStdString(),
                 "//" + bench.tree.Root() + "b \xff#%/");

        // A folder that is gone opens nothing; no focused row opens nothing.
        std::filesystem::rename(bench.tree.Path("a"), bench.tree.Path("a-old"));
        bench.Focus(a);
        bench.commands.OpenContainingFolder();
        bench.model.SetFocusedRow(-1);
        bench.commands.OpenContainingFolder();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Neither the missing folder nor the absent focus opened anything, and neither showed a
        // message.
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY(bench.prompter.informations.isEmpty());
    }

    void ACommandStartedWhileAnotherRunsIsIgnored()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}});
        // Runs while the export waits on its question, so the commands are busy. The nested calls
        // must be ignored.
        bench.prompter.onQuestion = [&](const QString&) {
            QVERIFY(bench.commands.IsBusy());
            bench.commands.DeleteSelectedFiles();
            bench.commands.ExportToClipboard();
        };
        bench.commands.ExportToClipboard();
        QCOMPARE(bench.dialogs.deleteDialogs, 0);
        // The nested export asked nothing more and the nested delete opened no dialog; the busy
        // flag clears once the outer export returns.
        QCOMPARE(bench.prompter.questions.size(), 1);
        QVERIFY(!bench.commands.IsBusy());
    }

    // ---- Choosing what to keep ----

    void ProtectedFilesSurviveSelectAllThenDeleteMoveAndReplace()
    {
        Bench bench;
        const std::string kept = bench.tree.File("archive/p.jpg", Content('p'));
        const std::string deep = bench.tree.File("archive/2019/q.jpg", Content('q'));
        // Its name starts with archive but it lies outside archive/. Protection must match whole
        // folders, not text prefixes.
        const std::string sibling = bench.tree.File("archivebc/p.jpg", Content('p'));  // not under archive/
        const std::string camera = bench.tree.File("camera/p.jpg", Content('p'));
        bench.tree.File("camera/q.jpg", Content('q'));
        // The archive folder and everything below it, including archive/2019, count as protected.
        bench.host.protectedFolders = {bench.tree.Root() + "archive/"};
        // The protected files as they were before any command; the loop at the end checks they
        // never changed.
        const std::vector<ScannedFile> before = {Scanned(kept), Scanned(deep)};
        const auto selectAll = [&] {
            bench.ScanAndLoad(bench.tree.Root());
            bench.model.SelectAll();
        };

        selectAll();
        // push_back appends one more answer to the queue.
        bench.dialogs.deleteModes.push_back(DeleteMode::Recycle);
        bench.commands.DeleteSelectedFiles();
        QVERIFY(!Exists(sibling));
        QVERIFY(!Exists(camera));
        // Two protected files, the archive's p.jpg and q.jpg, were ticked by SelectAll yet left in
        // place. takeLast removes the message so later checks see only new ones.
        QCOMPARE(bench.prompter.informations.takeLast(),
                 QStringLiteral("File successfully deleted!\n\n2 files lie in a protected folder and were left alone."));

        // Recreated so the next scan again finds a group for the following command.
        bench.tree.File("camera/p.jpg", Content('p'));
        selectAll();
        bench.prompter.folders.push_back(QString::fromStdString(bench.tree.Folder("moved")));
        bench.commands.MoveSelectedFiles();
        QVERIFY(bench.prompter.informations.takeLast().endsWith("2 files lie in a protected folder and were left alone."));

        bench.tree.File("camera/p.jpg", Content('p'));
        selectAll();
        bench.commands.ReplaceSelectedWithHardLinks();
        QVERIFY(bench.prompter.informations.takeLast().contains("2 files lie in a protected folder and were left alone."));

        bench.Load({{kept, 0}, {deep, 1}});
        bench.Focus(kept);
        bench.dialogs.deleteModes.push_back(DeleteMode::Permanent);
        bench.commands.DeleteThisFile();
        // The single-file delete refuses a protected file with its own message.
        QCOMPARE(bench.prompter.informations.takeLast(),
                 QStringLiteral("This file lies in a protected folder and was left alone."));
        for (const ScannedFile& file : before) {
            const ScannedFile now = Scanned(file.path);
            // Identity, time and size are unchanged, so no command touched the protected files.
            QVERIFY(now.identity == file.identity && now.modifiedNs == file.modifiedNs && now.size == file.size);
        }
    }

    void KeepOldestTrashRestoreAfterARestartThenLinkTheRest()
    {
        Bench bench;
        const std::string archived = bench.tree.File("archive/p.jpg", Content('p'));
        const std::string older = bench.tree.File("camera/p.jpg", Content('p'));
        const std::string newer = bench.tree.File("camera/copy/p.jpg", Content('p'));
        // Explicit times make older the oldest, then archived, then newer. Their order decides
        // which copy KeepRule::Oldest keeps.
        Touch(archived, 1'700'000'000);
        Touch(older, 1'500'000'000);
        Touch(newer, 1'600'000'000);
        bench.host.protectedFolders = {bench.tree.Root() + "archive/"};
        const ScannedFile archiveBefore = Scanned(archived);

        // The archive is protected, so its file stays although another is the oldest.
        bench.ScanAndLoad(bench.tree.Root());
        bench.commands.SelectDuplicatesKeeping(KeepRule::Oldest);
        // Protection outranks age: the archive copy stays unticked, and both camera copies,
        // including the oldest, are ticked.
        QVERIFY(!bench.RowOf(archived).isChecked);
        QVERIFY(bench.RowOf(older).isChecked && bench.RowOf(newer).isChecked);
        bench.host.protectedFolders.clear();
        bench.commands.SelectDuplicatesKeeping(KeepRule::Oldest);
        // Without protection the oldest file is kept and the archive copy is ticked.
        QVERIFY(!bench.RowOf(older).isChecked && bench.RowOf(archived).isChecked);
        bench.host.protectedFolders = {bench.tree.Root() + "archive/"};
        // Protection restored, so the archive copy is kept again before the delete.
        bench.commands.SelectDuplicatesKeeping(KeepRule::Oldest);

        bench.dialogs.deleteModes.push_back(DeleteMode::Recycle);
        bench.commands.DeleteSelectedFiles();
        QVERIFY(!Exists(older) && !Exists(newer));
        QVERIFY(bench.RowOf(older).isManaged);

        {
            // A new window: the journal is read from the data folder.
            ResultTableModel& model = bench.model;
            // A second command object over the same list and helpers, standing for a new window.
            // It reads the deletion journal from the data folder, and the block ends its life
            // before bench.commands runs again.
            FileCommands restarted{model, bench.prompter, bench.dialogs, bench.host, bench.runner};
            restarted.RestoreLastDeletedFiles();
        }
        QCOMPARE(bench.prompter.informations.takeLast(), QStringLiteral("Files successfully restored!"));
        QCOMPARE(ReadAll(older), Content('p'));
        QCOMPARE(ReadAll(newer), Content('p'));
        // Restored files lose their handled mark and are back in the list.
        QVERIFY(!bench.RowOf(older).isManaged && !bench.RowOf(newer).isManaged);

        bench.commands.SelectDuplicatesKeeping(KeepRule::Oldest);
        bench.commands.ReplaceSelectedWithHardLinks();
        QVERIFY(bench.prompter.informations.takeLast().startsWith("Files successfully replaced with hard links! Space won: "));
        struct stat a {}, b {}, c {};
        ::lstat(archived.c_str(), &a);
        ::lstat(older.c_str(), &b);
        ::lstat(newer.c_str(), &c);
        // Both camera files now share the archive file's inode, so they are hard links to it.
        QCOMPARE(b.st_ino, a.st_ino);  // the first unticked file of the group is the archive's
        QCOMPARE(c.st_ino, a.st_ino);
        QVERIFY(bench.RowOf(older).isManaged && bench.RowOf(newer).isManaged);
        const ScannedFile archiveAfter = Scanned(archived);
        // Linking left the archive file's identity and time as they were.
        QVERIFY(archiveAfter.identity == archiveBefore.identity && archiveAfter.modifiedNs == archiveBefore.modifiedNs);
        QCOMPARE(ReadAll(archived), Content('p'));
    }

    void RestoreLeavesAFileWhosePathIsTakenInTheTrash()
    {
        Bench bench;
        const std::string a = bench.tree.File("a/x.jpg", Content('x'));
        const std::string b = bench.tree.File("b/x.jpg", Content('x'));
        const std::string c = bench.tree.File("c/x.jpg", Content('x'));
        bench.Load({{a, 0}, {b, 0}, {c, 0}});
        bench.dialogs.deleteModes.push_back(DeleteMode::Recycle);
        bench.commands.DeleteSelectedFiles();
        // Rewrites b's path with new bytes while its old copy waits in the Trash.
        bench.tree.File("b/x.jpg", Content('n'));
        bench.commands.RestoreLastDeletedFiles();
        QCOMPARE(bench.prompter.informations.takeLast(),
                 QStringLiteral("Files successfully restored!\n\n1 file stays in the Trash because its path is taken again."));
        QCOMPARE(ReadAll(b), Content('n'));
        // b's row stays handled because its file stayed in the Trash; c was restored.
        QVERIFY(bench.RowOf(b).isManaged && !bench.RowOf(c).isManaged);
        ::unlink(b.c_str());
        ::unlink(c.c_str());
        // With b's path free and c's path taken, the second restore brings back b.
        bench.tree.File("c/x.jpg", Content('n'));
        bench.commands.RestoreLastDeletedFiles();
        QCOMPARE(bench.prompter.informations.takeLast(), QStringLiteral("Files successfully restored!"));
        bench.commands.RestoreLastDeletedFiles();
        // The journal is used up, so a third restore has nothing left.
        QCOMPARE(bench.prompter.informations.takeLast(), QStringLiteral("There are no deleted files to restore."));
    }

    void LargestPictureAsksThePixelCountsOffTheWindowsThreadAndLocks()
    {
        Bench bench;
        const std::string small = bench.tree.File("a/x.jpg", Content('x'));
        const std::string large = bench.tree.File("b/x.jpg", Content('x'));
        const std::string unreadable = bench.tree.File("c/x.jpg", Content('x'));
        bench.Load({{small, 0}, {large, 0}, {unreadable, 0}});
        std::vector<std::string> asked;
        // Replaces the pixel counter. The stub records every path asked and returns 0 for the file
        // treated as unreadable.
        bench.commands.SetPixelCounter([&](const ScannedFile& file) -> uint64_t {
            asked.push_back(file.path);
            if (file.path == large) return 4000 * 3000;
            return file.path == small ? 640 * 480 : 0;
        });
        bench.commands.SelectDuplicatesKeeping(KeepRule::LargestPicture);
        // Every file in the group is asked exactly once.
        QCOMPARE(asked.size(), std::size_t{3});
        // The largest picture, 4000*3000 pixels, stays unticked. The 640*480 file and the one that
        // returned 0 are ticked.
        QVERIFY(!bench.RowOf(large).isChecked && bench.RowOf(small).isChecked && bench.RowOf(unreadable).isChecked);
        // The lock is taken without a busy picture and released before the refresh.
        QCOMPARE(bench.host.calls, QStringList({"Disable", "Enable", "Refresh"}));
    }

    void AMarkedGroupDoesNotComeBackInTheNextScan()
    {
        Bench bench;
        bench.tree.File("photos/a1.jpg", Content('a'));
        const std::string a2 = bench.tree.File("photos/a2.jpg", Content('a'));
        const std::string b1 = bench.tree.File("photos/b1.jpg", std::string(4000, 'b'));
        bench.tree.File("photos/b2.jpg", std::string(4000, 'b'));
        bench.ScanAndLoad(bench.tree.Root());
        QCOMPARE(bench.model.List().rows.size(), std::size_t{4});
        bench.Focus(a2);
        // Marks the whole group of the focused a2, so both a files leave later scans.
        bench.commands.MarkGroupNotDuplicates();
        QCOMPARE(bench.prompter.informations.takeLast(), QStringLiteral("This group will be left out of later scans."));

        ScanSetup setup;
        setup.lstFolders = {bench.tree.Root()};
        setup.isCheckSubFolders = true;
        setup.includeText = "*.JPG;";
        // Reads back the file the mark was written to, so the new scan skips the marked group.
        setup.notDuplicates = ReadNotDuplicates(NotDuplicatesPath());
        ScanParameters optionVariables;
        ScanState state;
        ScanControl control;
        ScanObserver observer;
        ScanClock clock;
        RunScan(setup, optionVariables, state, control, observer, clock);
        // Only the b pair is left; its size of 4000 bytes tells it apart from the 3000-byte a
        // pair.
        QCOMPARE(state.duplicates.size(), std::size_t{2});
        QCOMPARE(state.duplicates.front().size, Scanned(b1).size);
    }
};

// Builds the application object the clipboard and desktop-service calls need, then runs every
// private slot of the class as a test.
QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
