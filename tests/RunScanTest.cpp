#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scan/RunScan.h"
#include "support/FreeDescriptors.h"
#include "support/RecordingObserver.h"
#include "support/StopWatchdog.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::FreeDescriptors;
using testing::RecordingObserver;
using testing::StopWatchdog;
using testing::TempTree;

const std::vector<ScanPhase> kEveryPhase{ScanPhase::Collecting, ScanPhase::Ordering, ScanPhase::Comparing};

ScanSetup SetupFor(const std::vector<std::string>& folders)
{
    ScanSetup setup;
    setup.lstFolders = folders;
    setup.isCheckSubFolders = true;
    setup.includeText = "*.JPG;*.PNG;";
    setup.options.sldMaxResults = 0;
    setup.options.chkCrashProtection = false;
    return setup;
}

// One scan and everything it reports.
struct ScanRun {
    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    RecordingObserver observer;
    ScanClock clock;

    void Run(const ScanSetup& setup) { RunScan(setup, optionVariables, state, control, observer, clock); }
};

std::set<std::string> GroupedPaths(const ScanState& state)
{
    std::set<std::string> paths;
    for (const DuplicateEntry& e : state.duplicates) paths.insert(e.path);
    return paths;
}

TEST(RunScanTest, RunsThePhasesFromTheFolderLists)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(120, 1);
    const std::string a = tree.File("p/a.jpg", x);
    const std::string b = tree.File("p/sub/b.PNG", x);
    tree.File("p/old/c.jpg", x);
    tree.File("p/d.gif", x);
    ScanSetup setup = SetupFor({tree.Folder("p/sub"), tree.Folder("p")});  // the sub-folder is covered
    setup.lstFoldersEx = {tree.Folder("p/old")};
    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    RecordingObserver observer;
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, observer, clock);
    EXPECT_FALSE(control.isAborted);
    EXPECT_EQ(state.searchRoots.size(), 1U);
    EXPECT_EQ(state.files.size(), 2U);
    EXPECT_EQ(GroupedPaths(state), (std::set<std::string>{a, b}));
    EXPECT_EQ(state.parameters.filePattern, "*.JPG;*.PNG");
    EXPECT_EQ(observer.phases, kEveryPhase);
}

TEST(RunScanTest, StopDuringCollectionOrdersTheFilesAndComparesNothing)
{
    const TempTree tree;
    for (int k = 0; k < 6; ++k) tree.File("r/f" + std::to_string(k) + ".jpg", std::string(static_cast<std::size_t>(10 - k), 'z'));
    tree.File("r/twin1.jpg", "same");
    tree.File("r/twin2.jpg", "same");
    tree.File("r/s/later.jpg", "z");
    const ScanSetup setup = SetupFor({tree.Folder("r")});
    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    RecordingObserver observer;
    observer.onFileCollected = [&control](int64_t total) {
        if (total == 6) control.isStopRequested = true;
    };
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, observer, clock);

    EXPECT_TRUE(control.isAborted);
    EXPECT_FALSE(control.isStopRequested);
    EXPECT_EQ(observer.prompts, 1);
    EXPECT_EQ(observer.comparisonStarted, 0);
    EXPECT_EQ(state.files.size(), 6U);  // the stop is heard at the next file
    EXPECT_TRUE(std::is_sorted(state.files.begin(), state.files.end(),
                               [](const FileEntry& l, const FileEntry& r) { return l.size < r.size; }));
    EXPECT_TRUE(state.duplicates.empty());
    EXPECT_EQ(observer.phases, kEveryPhase);

    // The next scan starts from an empty state and runs to its end.
    RecordingObserver second;
    RunScan(setup, optionVariables, state, control, second, clock);
    EXPECT_FALSE(control.isAborted);
    EXPECT_EQ(state.files.size(), 9U);
    EXPECT_EQ(GroupedPaths(state), (std::set<std::string>{tree.Path("r/twin1.jpg"), tree.Path("r/twin2.jpg")}));
}

TEST(RunScanTest, OptionsComeFromTheDialogValues)
{
    const TempTree tree;
    std::string hundred = TempTree::Bytes(100, 2);
    tree.File("a.jpg", hundred);
    hundred[50] = static_cast<char>(hundred[50] ^ 1);  // byte 51: outside the Low positions
    tree.File("b.jpg", hundred);
    tree.File("c.jpg", "");
    tree.File("d.jpg", "");
    struct Case {
        bool optLow;
        bool chkZeroByteFiles;
        std::size_t grouped;
    };
    for (const Case c : {Case{true, false, 2}, Case{false, false, 0}, Case{true, true, 4}, Case{false, true, 2}}) {
        ScanSetup setup = SetupFor({tree.Root()});
        ChooseAccuracy(setup.options, c.optLow ? Accuracy::Low : Accuracy::High);
        setup.options.chkZeroByteFiles = c.chkZeroByteFiles;
        ScanRun scan;
        scan.Run(setup);
        EXPECT_EQ(scan.state.duplicates.size(), c.grouped) << "low " << c.optLow << " zero-byte " << c.chkZeroByteFiles;
    }
}

// A folder that cannot be opened for want of descriptors fails the scan: the failure is reported,
// the files found so far are ordered but never compared, and the scan ends as aborted, so that an
// incomplete result is never offered as the duplicates of the folders.
TEST(RunScanTest, RunningOutOfDescriptorsFailsTheScan)
{
    const TempTree tree;
    tree.File("r/a.jpg", "same");
    tree.File("r/b.jpg", "same");
    tree.File("r/s/c.jpg", "same");
    const ScanSetup setup = SetupFor({tree.Folder("r")});
    // A first scan fills the sanitizers' type cache, whose check needs descriptors of its own.
    ScanRun warmUp;
    warmUp.Run(setup);
    ASSERT_EQ(warmUp.state.duplicates.size(), 3U);

    ScanRun scan;
    {
        // One descriptor lists the root; a sub-folder needs two.
        const FreeDescriptors free(1);
        scan.Run(setup);
    }
    EXPECT_EQ(scan.observer.scanFailed, (std::vector<std::string>{tree.Path("r/s") + "/"}));
    EXPECT_TRUE(scan.control.isAborted);
    EXPECT_EQ(scan.observer.prompts, 0);
    EXPECT_EQ(scan.observer.phases, kEveryPhase);
    EXPECT_EQ(scan.observer.comparisonStarted, 0);
    EXPECT_EQ(scan.observer.aborting, 1);
    EXPECT_EQ(scan.state.files.size(), 2U);
    EXPECT_TRUE(scan.state.duplicates.empty());
}

// Takes every free descriptor when the comparison starts and keeps them until told.
class ComparisonStarver : public RecordingObserver {
public:
    void OnComparisonStarted() override
    {
        RecordingObserver::OnComparisonStarted();
        taken_.emplace(0);
    }
    void GiveBack() { taken_.reset(); }

private:
    std::optional<FreeDescriptors> taken_;
};

// The walk needs a single descriptor for a folder without sub-folders, but no descriptor is free
// for the comparison, ever: the scan fails as it does in the walk, after a few seconds instead of
// waiting forever, and ends as aborted with no group.
TEST(RunScanTest, RunningOutOfDescriptorsWhileComparingFailsTheScan)
{
    const TempTree tree;
    tree.File("r/a.jpg", "same");
    tree.File("r/b.jpg", "same");
    tree.File("r/c.jpg", "other!");
    const ScanSetup setup = SetupFor({tree.Folder("r")});
    ScanRun warmUp;
    warmUp.Run(setup);
    ASSERT_EQ(warmUp.state.duplicates.size(), 2U);

    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    ComparisonStarver observer;
    ScanClock clock;
    observer.GiveBack();  // fills the sanitizers' type cache for the call made with no descriptor free
    {
        const StopWatchdog watchdog(control, std::chrono::seconds(60));
        RunScan(setup, optionVariables, state, control, observer, clock);
        observer.GiveBack();
        EXPECT_FALSE(watchdog.HasRung()) << "the comparison waited for a minute";
    }
    EXPECT_EQ(observer.scanFailed, (std::vector<std::string>{tree.Path("r") + "/"}));
    EXPECT_EQ(observer.scanFailedErrors, std::vector<int>{EMFILE});
    EXPECT_TRUE(control.isAborted);
    EXPECT_EQ(observer.prompts, 0);
    EXPECT_EQ(observer.phases, kEveryPhase);
    EXPECT_EQ(observer.comparisonStarted, 1);
    EXPECT_EQ(observer.aborting, 1);
    EXPECT_EQ(state.files.size(), 3U);
    EXPECT_TRUE(state.duplicates.empty());
}

}  // namespace
}  // namespace tallowmere
