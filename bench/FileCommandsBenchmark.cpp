// The file commands of Step 3 in the window, offscreen, against their targets: with 20,000
// selected rows of a 200,000-row list, "Delete Selected Files" to the Trash within 5 s and
// permanently within 3 s, the export of the whole list to a file within 1 s; and while one 2 GB
// file is copied, the window processes its events at least every 100 ms.
//
// Usage: tallowmere-filecommandsbench [scratch folder] [copy size in MiB, default 2048]

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "results/FileCommandDialogs.h"
#include "results/FileCommandHost.h"
#include "results/FileCommands.h"
#include "results/LoadResults.h"
#include "results/ResultTableModel.h"
#include "results/Selection.h"
#include "widgets/Prompter.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tallowmere;

// With 200,000 rows and 20,000 selected, each group holds 10 rows, and only its last row is
// selected.
constexpr int kRows = 200'000;
constexpr int kSelected = 20'000;
constexpr int kRowsPerGroup = kRows / kSelected;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Answers every box and picker from fixed values.
class FixedPrompter final : public Prompter {
public:
    // Each answer is fixed: Question always says no, the folder and save-name pickers return these
    // fields, and AskNewName below always cancels.
    QString folder;
    QString saveName;
    void Information(QWidget*, const QString&) override {}
    void Notice(QWidget*, const QString&) override {}
    bool Question(QWidget*, const QString&) override { return false; }
    QString BrowseForFolder(QWidget*, const QString&) override { return folder; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return saveName; }
};

class FixedDialogs final : public FileCommandDialogs {
public:
    DeleteMode mode = DeleteMode::Recycle;
    std::optional<DeleteMode> AskDeleteMode(QWidget*) override { return mode; }
    std::optional<QString> AskNewName(QWidget*, const QString&) override { return std::nullopt; }
};

// A panel as the window has it: a table over the model, a progress bar and a status line. It
// processes events on each yield and keeps the longest time between two yields.
class BenchHost final : public FileCommandHost {
public:
    // The table is shown so that the model is really displayed and repainted while events are
    // processed.
    explicit BenchHost(ResultTableModel& model)
    {
        table.setModel(&model);
        table.resize(800, 400);
        table.show();
        progressBar.setRange(0, 100);
    }
    QWidget* DialogParent() override { return &table; }
    void DisableStep3Commands() override {}
    void EnableStep3Commands() override {}
    void RefreshStep3Message() override {}
    void SetStatusMessage(const QString& text) override { status.setText(text); }
    void ShowBusyPicture(const QString&) override
    {
        table.hide();
        progressBar.show();
    }
    // Rounds to the nearest percent, so 42.5 becomes 43.
    void SetProgress(double percent) override { progressBar.setValue(static_cast<int>(percent + 0.5)); }
    void HideBusyPicture() override
    {
        progressBar.hide();
        table.show();
    }
    bool IsCrashProtection() const override { return true; }
    // The gap ends just before processEvents, and the next gap starts just after it, so time spent
    // handling events is never counted as a pause.
    void Yield() override
    {
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, now - lastYield);
        QCoreApplication::processEvents();
        lastYield = Clock::now();
        ++yields;
    }
    // Called after the model is loaded, so loading is not counted among the gaps.
    void StartWatch()
    {
        lastYield = Clock::now();
        longestGap = {};
        yields = 0;
    }

    QTableView table;
    QProgressBar progressBar;
    QLabel status;
    Clock::time_point lastYield = Clock::now();
    Clock::duration longestGap{};
    long yields = 0;
};

// kRows rows in groups of kRowsPerGroup; the last row of each group is a real 4 KB file and the
// only selected one.
ResultList MakeList(const std::string& root)
{
    std::vector<DuplicateEntry> entries;
    entries.reserve(kRows);
    const std::string content(4096, 'p');
    for (int group = 0; group < kSelected; ++group) {
        // A new Album folder starts every 100 groups, giving 200 folders of 100 real files each.
        const std::string folder = root + "/Album " + std::to_string(group / 100);
        if (group % 100 == 0) std::filesystem::create_directories(folder);
        // The first 9 rows of a group point at paths outside the scratch folder that are never
        // created.
        for (int member = 0; member + 1 < kRowsPerGroup; ++member) {
            entries.push_back({"/home/user/Pictures/Holidays/Set " + std::to_string(member) + "/IMG_" +
                                   std::to_string(group) + ".JPG",
                               4096, group});
        }
        const std::string path = folder + "/IMG_" + std::to_string(group) + ".JPG";
        std::ofstream(path, std::ios::binary) << content;
        entries.push_back({path, 4096, group});
    }
    ResultList list = BuildResultList(entries);
    // Only rows whose path starts with root are checked, which makes exactly one real file per
    // group selected.
    for (ResultRow& row : list.rows) row.isChecked = row.fullPath.compare(0, root.size(), root) == 0;
    return list;
}

bool Report(const char* what, double value, double target, const char* unit, bool complete)
{
    // A run that is fast but incomplete still counts as missed.
    const bool met = complete && value <= target;
    std::printf("%-52s %8.3f %s  (target %.0f %s) %s\n", what, value, unit, target, unit, met ? "met" : "MISSED");
    return met;
}

bool TimeDeletion(const std::string& scratch, DeleteMode mode, double target)
{
    ResultTableModel model;
    FixedPrompter prompter;
    FixedDialogs dialogs;
    dialogs.mode = mode;
    BenchHost host(model);
    FileCommands commands(model, prompter, dialogs, host);
    // Each mode gets its own subfolder, so the two deletion runs never share files.
    const char* run = mode == DeleteMode::Recycle ? "/trash-run" : "/delete-run";
    model.Load(MakeList(scratch + run));
    // Lets the first paint of the loaded table finish before timing starts.
    QCoreApplication::processEvents();
    const Clock::time_point start = Clock::now();
    commands.DeleteSelectedFiles();
    const double seconds = Seconds(Clock::now() - start);
    // Complete only when no selected file is left in the model after the command.
    const bool complete = CountSelectedFiles(model.List()) == 0;
    return Report(mode == DeleteMode::Recycle ? "20,000 of 200,000 rows to the Trash"
                                              : "20,000 of 200,000 rows deleted permanently",
                  seconds, target, "s", complete);
}

bool TimeExport(const std::string& scratch)
{
    ResultTableModel model;
    FixedPrompter prompter;
    prompter.saveName = QString::fromStdString(scratch + "/list.txt");
    FixedDialogs dialogs;
    BenchHost host(model);
    FileCommands commands(model, prompter, dialogs, host);
    model.Load(MakeList(scratch + "/export-run"));
    QCoreApplication::processEvents();
    const Clock::time_point start = Clock::now();
    commands.ExportToFile();
    const double seconds = Seconds(Clock::now() - start);
    // Complete here means only that the written list is not empty.
    return Report("export of the 200,000-row list to a file", seconds, 1, "s",
                  std::filesystem::file_size(scratch + "/list.txt") > 0);
}

bool WatchLongCopy(const std::string& scratch, long mebibytes)
{
    const std::string source = scratch + "/big/IMG_BIG.JPG";
    std::filesystem::create_directories(scratch + "/big");
    std::filesystem::create_directories(scratch + "/copies");
    {
        std::ofstream out(source, std::ios::binary);
        // A 1 MiB block. One byte changes per block, which makes the blocks differ; block 5, for
        // example, sets byte 5 to 5.
        std::string block(1 << 20, '\0');
        for (long index = 0; index < mebibytes; ++index) {
            block[static_cast<std::size_t>(index) % block.size()] = static_cast<char>(index);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ResultTableModel model;
    FixedPrompter prompter;
    prompter.folder = QString::fromStdString(scratch + "/copies");
    FixedDialogs dialogs;
    BenchHost host(model);
    FileCommands commands(model, prompter, dialogs, host);
    const uint64_t size = std::filesystem::file_size(source);
    // Two rows of the same size in group 0. Only the second path is the file written above.
    model.Load(BuildResultList({{scratch + "/big/IMG_BIG(0).JPG", size, 0}, {source, size, 0}}));
    host.StartWatch();
    const Clock::time_point start = Clock::now();
    commands.CopySelectedFiles();
    const double seconds = Seconds(Clock::now() - start);
    // The copy must exist and match the source's size in bytes.
    const bool arrived = std::filesystem::exists(scratch + "/copies/IMG_BIG.JPG") &&
                         std::filesystem::file_size(scratch + "/copies/IMG_BIG.JPG") == size;
    std::printf("copy of %ld MiB: %.1f s, %ld yields\n", mebibytes, seconds, host.yields);
    // The longest gap is converted to milliseconds and checked against the 100 ms target.
    return Report("longest time between two yields while copying", Seconds(host.longestGap) * 1000, 100, "ms",
                  arrived);
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because the platform plugin is chosen during
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed.
    std::string scratch = (argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path()) /
                          "tallowmere-filecommands-XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    // The copy size is in MiB; with no second argument the source is 2048 MiB.
    const long mebibytes = argc > 2 ? std::atol(argv[2]) : 2048;
    // A fresh Trash of our own in the scratch folder, never the user's.
    ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    // Using &= instead of && runs every benchmark even after one misses.
    bool allMet = true;
    allMet &= TimeDeletion(scratch, DeleteMode::Recycle, 5);
    allMet &= TimeDeletion(scratch, DeleteMode::Permanent, 3);
    allMet &= TimeExport(scratch);
    allMet &= WatchLongCopy(scratch, mebibytes);
    // The error_code form keeps a failed cleanup from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return allMet ? 0 : 1;
}
