// Choosing what to keep, in the plain layer over real folder trees: protected folders, the keep
// rules, hard links in place of duplicates, the journal that puts the last Trash batch back, and
// groups marked as not duplicates that later scans leave out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fileops/FileBatch.h"
#include "fileops/HardLinkReplace.h"
#include "fileops/NotDuplicatesFile.h"
#include "fileops/ProtectedFolders.h"
#include "fileops/RestoreJournal.h"
#include "fileops/Trash.h"
#include "results/KeepRules.h"
#include "results/LoadResults.h"
#include "scan/RunScan.h"
#include "support/FileOpsSupport.h"
#include "support/TempTree.h"

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// One path to test and whether it is expected to count as protected under the folders parsed in
// ByWholeComponents.
struct ProtectedCase {
    const char* path;
    bool isProtected;
};

class ProtectedPathTest : public ::testing::TestWithParam<ProtectedCase> {};

TEST_P(ProtectedPathTest, ByWholeComponents)
{
    // One folder is given with its trailing slash and one without. The cases expect a match only
    // on whole path components, so /a/bc and /archive2 are not covered, and on exact case, so /A/b
    // is not.
    const std::vector<std::string> folders = ParseProtectedFolders("/a/b/;/archive");
    EXPECT_EQ(IsProtectedPath(folders, GetParam().path), GetParam().isProtected) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedPathTest,
                         ::testing::Values(ProtectedCase{"/a/b/x.jpg", true}, ProtectedCase{"/a/b/c/y.jpg", true},
                                           ProtectedCase{"/a/bc/x.jpg", false}, ProtectedCase{"/a/x.jpg", false},
                                           ProtectedCase{"/archive/p.jpg", true},
                                           ProtectedCase{"/archive2/p.jpg", false}, ProtectedCase{"/A/b/x.jpg", false}));

TEST(ProtectedFoldersTest, SettingsValueRoundTripsAndEveryFolderEndsWithASlash)
{
    // The value holds empty entries, a folder missing its slash and the same folder twice. Only
    // two folders are expected back, each ending with a slash, with the inner space kept.
    const std::vector<std::string> folders = ParseProtectedFolders(";/a/b;/c d/;;/a/b/");
    EXPECT_EQ(folders, (std::vector<std::string>{"/a/b/", "/c d/"}));
    // The folders are joined with ';', with no separator after the last one.
    EXPECT_EQ(ProtectedFoldersValue(folders), "/a/b/;/c d/");
    EXPECT_FALSE(IsProtectedPath({"/a/b"}, "/a/bc/x.jpg"));  // a folder without its slash protects nothing
}

// ---- Keep rules ----

struct Row {
    std::string path;
    int64_t group;
    uint64_t size;
    int64_t modifiedNs;
};

// Builds the result list from the rows, in their order. DuplicateEntry takes size before group,
// unlike Row's field order.
ResultList ListOf(const std::vector<Row>& rows)
{
    std::vector<DuplicateEntry> entries;
    for (const Row& row : rows) entries.push_back({row.path, row.size, row.group, row.modifiedNs});
    return BuildResultList(entries);
}

// Returns the paths of the unchecked rows in list order, which are the files a rule leaves in
// place.
std::vector<std::string> Unticked(const ResultList& list)
{
    std::vector<std::string> kept;
    for (const ResultRow& row : list.rows) {
        if (!row.isChecked) kept.push_back(row.fullPath);
    }
    return kept;
}

// One group where each rule keeps another file; ties go to the first in list order.
const std::vector<Row> kGroup = {
    {"/p/medium/a.jpg", 0, 300, 20},
    {"/p/oldest/b.jpg", 0, 200, 10},
    {"/p/n/c.jpg", 0, 100, 40},
    {"/p/biggest-file/d.jpg", 0, 400, 30},
    {"/p/newest/e.jpg", 0, 400, 40},
};

struct KeepCase {
    KeepRule rule;
    const char* kept;
};

class KeepRuleTest : public ::testing::TestWithParam<KeepCase> {};

// Finds the row whose full path matches. When none does, it returns rows.size(), one past the last
// row.
std::size_t RowOf(const ResultList& list, const std::string& path)
{
    for (std::size_t p = 0; p < list.rows.size(); ++p) {
        if (list.rows[p].fullPath == path) return p;
    }
    return list.rows.size();
}

TEST_P(KeepRuleTest, TicksAllButTheKeptFile)
{
    ResultList list = ListOf(kGroup);
    // b and c tie on pixels; b is the larger file.
    std::vector<uint64_t> pixels(list.rows.size(), 0);
    // Pixel counts are indexed by list row, so each is placed through RowOf. Rows left out keep a
    // count of zero.
    pixels[RowOf(list, "/p/oldest/b.jpg")] = 12;
    pixels[RowOf(list, "/p/n/c.jpg")] = 12;
    pixels[RowOf(list, "/p/biggest-file/d.jpg")] = 5;
    // No protected folders are passed here, so the rule alone picks the one file left unticked in
    // the single group.
    SelectDuplicatesKeeping(list, GetParam().rule, {}, pixels);
    EXPECT_EQ(Unticked(list), (std::vector<std::string>{GetParam().kept}));
}

// Traced over kGroup: Oldest keeps b, modified at 10. Newest ties c and e at 40 and keeps c, the
// first in list order. LargestPicture ties b and c at 12 pixels and keeps b, at 200 bytes against
// 100. LargestFile ties d and e at 400 bytes and keeps d. ShortestPath keeps /p/n/c.jpg.
INSTANTIATE_TEST_SUITE_P(Rules, KeepRuleTest,
                         ::testing::Values(KeepCase{KeepRule::Oldest, "/p/oldest/b.jpg"},
                                           KeepCase{KeepRule::Newest, "/p/n/c.jpg"},
                                           KeepCase{KeepRule::LargestPicture, "/p/oldest/b.jpg"},
                                           KeepCase{KeepRule::LargestFile, "/p/biggest-file/d.jpg"},
                                           KeepCase{KeepRule::ShortestPath, "/p/n/c.jpg"}));

TEST(KeepRulesTest, AGroupWithProtectedFilesKeepsThemAllAndEachGroupIsJudgedAlone)
{
    std::vector<Row> rows = kGroup;
    rows.push_back({"/q/one.jpg", 1, 50, 5});
    rows.push_back({"/q/two.jpg", 1, 50, 1});
    ResultList list = ListOf(rows);
    // In group 0 both protected files stay unticked and nothing else does, so Oldest's choice b is
    // ticked. Group 1 has no protected file, so Oldest keeps two.jpg, modified at 1 against 5.
    SelectDuplicatesKeeping(list, KeepRule::Oldest, {"/p/medium/", "/p/newest/"});
    EXPECT_EQ(Unticked(list), (std::vector<std::string>{"/p/medium/a.jpg", "/p/newest/e.jpg", "/q/two.jpg"}));
}

TEST(KeepRulesTest, LargestPictureWithoutPixelCountsGoesBySizeAndManagedRowsAreNeverKept)
{
    ResultList list = ListOf(kGroup);
    // Without pixel counts the rule falls back to file size. The managed row d stays unticked yet
    // is not taken as the kept file, so the keep passes to e, the other 400-byte file.
    list.rows[RowOf(list, "/p/biggest-file/d.jpg")].isManaged = true;  // the first largest file
    SelectDuplicatesKeeping(list, KeepRule::LargestPicture, {});
    EXPECT_EQ(Unticked(list), (std::vector<std::string>{"/p/biggest-file/d.jpg", "/p/newest/e.jpg"}));
}

TEST(KeepRulesTest, UntickProtectedLeavesOtherTicks)
{
    ResultList list = ListOf(kGroup);
    for (ResultRow& row : list.rows) row.isChecked = true;
    // Only c lies under /p/n/, so it alone loses its tick. The four other rows keep the ticks set
    // above.
    UntickProtected(list, {"/p/n/"});
    EXPECT_EQ(Unticked(list), (std::vector<std::string>{"/p/n/c.jpg"}));
}

// ---- Hard links ----

ino_t InodeOf(const std::string& path)
{
    // lstat reports a symbolic link's own inode rather than its target's.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_ino;
}

std::size_t EntriesIn(const std::string& folder)
{
    std::size_t count = 0;
    // Only the number of entries is wanted, so the entry itself goes unused.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(HardLinkTest, EqualFilesBecomeOneFileUnderBothNames)
{
    TempTree tree;
    // The length is just past three MiB, so it is not a round number.
    const std::string bytes = TempTree::Bytes(3 * 1024 * 1024 + 7, 5);
    const std::string original = tree.File("archive/p.jpg", bytes);
    const std::string copy = tree.File("camera/p.jpg", bytes);
    // The copy comes first in the list. Success is expected to leave the copy's name on the
    // original's inode with the same bytes.
    const FileOutcome outcome = ReplaceWithHardLink({Scanned(copy), Scanned(original)});
    ASSERT_TRUE(outcome.Succeeded()) << static_cast<int>(outcome.status) << " " << outcome.error;
    EXPECT_EQ(InodeOf(copy), InodeOf(original));
    EXPECT_EQ(ReadAll(copy), bytes);
    EXPECT_EQ(EntriesIn(tree.Path("camera")), 1u);  // no temporary name is left
}

TEST(HardLinkTest, NothingChangesWhenABytePastTheScansSamplesDiffers)
{
    TempTree tree;
    std::string bytes = TempTree::Bytes(200000, 9);
    const std::string original = tree.File("archive/p.jpg", bytes);
    // Flips the lowest bit of one byte, which the test name places past the scan's samples. Sizes
    // still match.
    bytes[123457] ^= 1;
    const std::string copy = tree.File("camera/p.jpg", bytes);
    const ino_t before = InodeOf(copy);
    const FileOutcome outcome = ReplaceWithHardLink({Scanned(copy), Scanned(original)});
    EXPECT_EQ(outcome.status, FileStatus::Changed);
    EXPECT_EQ(InodeOf(copy), before);
    EXPECT_EQ(ReadAll(copy), bytes);
    EXPECT_EQ(EntriesIn(tree.Path("camera")), 1u);
}

TEST(HardLinkTest, AFileChangedSinceTheScanOrOneReadOnlyIsLeftAsItWas)
{
    TempTree tree;
    const std::string bytes(5000, 'x');
    const std::string original = tree.File("a/p.jpg", bytes);
    const std::string copy = tree.File("b/p.jpg", bytes);
    const ScannedFile scanned = Scanned(copy);
    ReplaceKeepingSizeAndTime(copy, bytes);  // same bytes, another file than the scan saw
    // The scan record taken before the rewrite is stale, so Changed is expected even though the
    // bytes are equal.
    EXPECT_EQ(ReplaceWithHardLink({scanned, Scanned(original)}).status, FileStatus::Changed);
    ::chmod(copy.c_str(), 0444);
    EXPECT_EQ(ReplaceWithHardLink({Scanned(copy), Scanned(original)}).status, FileStatus::ReadOnly);
    EXPECT_NE(InodeOf(copy), InodeOf(original));
}

TEST(HardLinkTest, FilesOnTwoFileSystemsAreLeftAlone)
{
    TempTree tree;
    const std::string other = tree.Folder("other");
    // The lambda returns an empty string when every check passes and a description of the first
    // failure otherwise. No value at all from InPrivateMounts leads to a skip.
    const auto complaint = InPrivateMounts([&]() -> std::string {
        if (!MountTmpfs(other)) return kNoMount;
        const std::string bytes(4000, 'q');
        const std::string original = tree.File("here/p.jpg", bytes);
        const std::string copy = tree.File("other/p.jpg", bytes);
        const ino_t before = InodeOf(copy);
        const FileOutcome outcome = ReplaceWithHardLink({Scanned(copy), Scanned(original)});
        // EXDEV is the errno for a link across devices, so any other error or a success fails the
        // test.
        if (outcome.Succeeded() || outcome.error != EXDEV) return "linked across file systems";
        if (InodeOf(copy) != before || ReadAll(copy) != bytes) return "the copy changed";
        return EntriesIn(other) == 1 ? "" : "a temporary name was left";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

// ---- Restore ----

struct TrashWorld {
    TempTree tree;
    // Pointing HOME and XDG_DATA_HOME into the tree keeps the Trash and the journal inside it.
    ScopedEnv home{"HOME", tree.Folder("home")};
    ScopedEnv data{"XDG_DATA_HOME", tree.Root() + "data"};
    // Declared after the two ScopedEnv members, so RestoreJournalPath runs only once both
    // variables point into the tree. Moving it earlier would take the real data folder.
    std::string journal = RestoreJournalPath();

    std::vector<FileOutcome> SendToTrash(const std::vector<ScannedFile>& files)
    {
        Trash trash;
        JobObserver observer;
        std::vector<FileOutcome> outcomes = SendFilesToTrash(files, trash, observer);
        // Each call records its batch, and restoring is expected to bring back only the latest
        // one.
        RecordTrashBatch(journal, files, outcomes);
        return outcomes;
    }
};

TEST(RestoreTest, TheJournalLivesInTheDataFolderAndPutsTheLastBatchBack)
{
    TrashWorld world;
    EXPECT_EQ(world.journal, world.tree.Root() + "data/Tallowmere/last-trash");
    const std::string first = world.tree.File("camera/first.jpg", "1111");
    // The name holds a newline and a percent sequence, so the journal must keep paths exactly for
    // the restore to find this file.
    const std::string odd = world.tree.File("camera/line\nbreak %41.jpg", "2222");
    const std::string third = world.tree.File("camera/third.jpg", "3333");
    world.SendToTrash({Scanned(first)});
    world.SendToTrash({Scanned(odd), Scanned(third)});  // the last batch
    ASSERT_FALSE(Exists(odd));

    const RestoreResult result = RestoreLastTrashed(world.journal);  // a fresh read, as after a restart
    EXPECT_EQ(result.restored, (std::vector<std::string>{odd, third}));
    EXPECT_EQ(ReadAll(odd), "2222");
    EXPECT_EQ(ReadAll(third), "3333");
    EXPECT_FALSE(Exists(first));  // an earlier batch stays in the Trash
    // A restored file is expected to lose its trashinfo record as well as its place in the Trash
    // files folder.
    EXPECT_FALSE(Exists(world.tree.Root() + "data/Trash/info/third.jpg.trashinfo"));
    EXPECT_TRUE(ReadRestoreJournal(world.journal).empty());
}

TEST(RestoreTest, AFileWhosePathIsTakenAgainStaysInTheTrashAndIsCounted)
{
    TrashWorld world;
    const std::string photo = world.tree.File("camera/p.jpg", "old");
    const std::string other = world.tree.File("camera/q.jpg", "other");
    world.SendToTrash({Scanned(photo), Scanned(other)});
    // A new file now occupies the trashed path, so restoring must not overwrite it.
    world.tree.File("camera/p.jpg", "new");

    const RestoreResult result = RestoreLastTrashed(world.journal);
    EXPECT_EQ(result.restored, (std::vector<std::string>{other}));
    EXPECT_EQ(result.pathTaken, 1u);
    EXPECT_EQ(ReadAll(photo), "new");
    EXPECT_EQ(ReadAll(world.tree.Root() + "data/Trash/files/p.jpg"), "old");
    ASSERT_EQ(ReadRestoreJournal(world.journal).size(), 1u);  // kept for another try

    ::unlink(photo.c_str());
    EXPECT_EQ(RestoreLastTrashed(world.journal).restored, (std::vector<std::string>{photo}));
    EXPECT_EQ(ReadAll(photo), "old");
}

TEST(RestoreTest, AFileSwappedInTheTrashIsNotRestored)
{
    TrashWorld world;
    const std::string photo = world.tree.File("camera/p.jpg", "mine");
    world.SendToTrash({Scanned(photo)});
    // "evil" has the same length as "mine" and the time is kept, so only the content shows the
    // swap, and the restore is expected to refuse it.
    ReplaceKeepingSizeAndTime(world.tree.Root() + "data/Trash/files/p.jpg", "evil");
    const RestoreResult result = RestoreLastTrashed(world.journal);
    EXPECT_TRUE(result.restored.empty());
    EXPECT_EQ(result.failed, 1u);
    EXPECT_FALSE(Exists(photo));
}

// ---- Not duplicates ----

ScanState ScanFolder(const std::string& folder, const std::vector<MarkedGroup>& notDuplicates)
{
    ScanSetup setup;
    setup.lstFolders = {folder};
    setup.isCheckSubFolders = true;
    setup.includeText = "*.JPG;";
    // The lower-case .jpg files are expected to match the "*.JPG;" pattern, since the scans below
    // find them.
    setup.options.sldMaxResults = 0;
    setup.options.chkCrashProtection = false;
    setup.notDuplicates = notDuplicates;
    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, observer, clock);
    return state;
}

MarkedGroup GroupOf(const ScanState& state, int64_t group)
{
    MarkedGroup keys;
    for (const DuplicateEntry& entry : state.duplicates) {
        // Dereferences KeyOf's result, so every entry of the group must yield a key.
        if (entry.group == group) keys.push_back(*KeyOf(entry));
    }
    return keys;
}

TEST(NotDuplicatesTest, AMarkedGroupDoesNotComeBackAndTheOthersAreNumberedAgain)
{
    TempTree tree;
    ScopedEnv data{"XDG_DATA_HOME", tree.Root() + "data"};
    tree.File("photos/a1.jpg", std::string(3000, 'a'));
    tree.File("photos/a2.jpg", std::string(3000, 'a'));
    tree.File("photos/b1.jpg", std::string(4000, 'b'));
    tree.File("photos/b2.jpg", std::string(4000, 'b'));
    const std::string folder = tree.Root() + "photos/";
    const ScanState first = ScanFolder(folder, {});
    ASSERT_EQ(first.duplicates.size(), 4u);
    // The first scan finds two groups of two. The group of the first entry is the one marked.
    const int64_t marked = first.duplicates.front().group;

    const std::string path = NotDuplicatesPath();
    EXPECT_EQ(path, tree.Root() + "data/Tallowmere/not-duplicates");
    ASSERT_EQ(AddNotDuplicates(path, GroupOf(first, marked)), 0);
    const ScanState second = ScanFolder(folder, ReadNotDuplicates(path));
    // Only the other pair comes back, renumbered as group 0 and with a size unlike the marked
    // pair's.
    ASSERT_EQ(second.duplicates.size(), 2u);
    for (const DuplicateEntry& entry : second.duplicates) {
        EXPECT_EQ(entry.group, 0);
        EXPECT_NE(entry.size, first.duplicates.front().size);
    }

    ASSERT_EQ(ForgetNotDuplicates(path), 0);
    // Forgetting the marks brings all four entries back.
    EXPECT_EQ(ScanFolder(folder, ReadNotDuplicates(path)).duplicates.size(), 4u);
}

TEST(NotDuplicatesTest, AGroupThatGainedAnUnjudgedFileOrWhoseFileChangedComesBack)
{
    TempTree tree;
    const std::string a1 = tree.File("photos/a1.jpg", std::string(3000, 'a'));
    tree.File("photos/a2.jpg", std::string(3000, 'a'));
    const std::string folder = tree.Root() + "photos/";
    const MarkedGroup marked = GroupOf(ScanFolder(folder, {}), 0);
    ASSERT_EQ(marked.size(), 2u);
    // Marking the only group leaves no duplicates at all.
    EXPECT_TRUE(ScanFolder(folder, {marked}).duplicates.empty());

    tree.File("photos/a3.jpg", std::string(3000, 'a'));
    // A third equal file joins the marked pair, and the whole group of three is expected back.
    EXPECT_EQ(ScanFolder(folder, {marked}).duplicates.size(), 3u);
    ::unlink(tree.Path("photos/a3.jpg").c_str());
    // With a3 gone, changing a1's time makes its key differ from the marked one, so the pair is
    // expected to come back.
    Touch(a1, 1'600'000'000);
    EXPECT_EQ(ScanFolder(folder, {marked}).duplicates.size(), 2u);
}

TEST(NotDuplicatesTest, TheFileSkipsDamagedLines)
{
    TempTree tree;
    // Four lines: a pair of keys, a line without keys, a lone key, and a pair with a negative
    // field.
    const std::string path = tree.File("nd", "1:2:3:4 5:6:7:8\ngarbage\n1:2:3:4\n9:9:9:-1 1:1:1:1\n");
    const std::vector<MarkedGroup> groups = ReadNotDuplicates(path);
    // Two lines are expected to survive. The second survivor is the last line, so a negative field
    // is accepted, and its keys, once sorted, put 1:1:1:1 first.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].front(), (FileKey{1, 1, 1, 1}));  // each group is sorted
}

}  // namespace
