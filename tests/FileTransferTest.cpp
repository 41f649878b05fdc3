// Copying and moving into a folder: numbered names, nothing replaced, metadata kept, half-written
// copies removed, moves across file systems and sources that cannot be removed.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileops/FileBatch.h"
#include "fileops/FileTransfer.h"
#include "support/FileOpsSupport.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::Scanned;
using testing::TempTree;

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// A file with a chosen mode and a modification time in the past, to see both carried over.
std::string OldFile(const TempTree& tree, const std::string& relative, const std::string& content, mode_t mode)
{
    const std::string path = tree.File(relative, content);
    const struct timespec times[2] = {{1'000'000'000, 5}, {1'200'000'000, 123'456'789}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(CopyFileTest, CopyKeepsContentPermissionBitsAndModificationTime)
{
    TempTree tree;
    const std::string content = TempTree::Bytes(3 * 1024 * 1024 + 17, 7);
    const std::string source = OldFile(tree, "src/IMG_0001.JPG", content, 0640);
    const std::string folder = tree.Folder("dest");
    const FileOutcome outcome = CopyFileToFolder(Scanned(source), folder);
    ASSERT_EQ(outcome.status, FileStatus::Done);
    EXPECT_EQ(outcome.target, folder + "IMG_0001.JPG");
    EXPECT_EQ(ReadAll(outcome.target), content);
    const struct stat copy = StatOf(outcome.target);
    EXPECT_EQ(copy.st_mode & 07777, 0640u);
    EXPECT_EQ(copy.st_mtim.tv_sec, 1'200'000'000);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 123'456'789);
    EXPECT_EQ(ReadAll(source), content);
}

TEST(CopyFileTest, TakenNamesGetTheNextFreeNumberAndAreNeverReplaced)
{
    TempTree tree;
    const std::string source = tree.File("src/IMG_0001.JPG", "new");
    const std::string dotted = tree.File("src/a.b.jpg", "dotted");
    const std::string folder = tree.Folder("dest");
    tree.File("dest/IMG_0001.JPG", "old0");
    tree.File("dest/IMG_0001(1).JPG", "old1");
    tree.File("dest/a.b.jpg", "old");
    // A dangling link holds its name too, and nothing is created where it points.
    ASSERT_EQ(::symlink(tree.Path("pointed.jpg").c_str(), (folder + "IMG_0001(2).JPG").c_str()), 0);

    EXPECT_EQ(CopyFileToFolder(Scanned(source), folder).target, folder + "IMG_0001(3).JPG");
    EXPECT_EQ(CopyFileToFolder(Scanned(dotted), folder).target, folder + "a.b(1).jpg");
    EXPECT_EQ(ReadAll(folder + "IMG_0001.JPG"), "old0");
    EXPECT_EQ(ReadAll(folder + "IMG_0001(1).JPG"), "old1");
    EXPECT_EQ(ReadAll(folder + "IMG_0001(3).JPG"), "new");
    EXPECT_FALSE(Exists(tree.Path("pointed.jpg")));
}

TEST(CopyFileTest, TwoSelectedFilesOfOneNameAndACopyIntoTheOwnFolder)
{
    TempTree tree;
    const std::string first = tree.File("a/x.png", "first");
    const std::string second = tree.File("b/x.png", "second");
    const std::string folder = tree.Folder("dest");
    JobObserver observer;
    const auto outcomes = CopyFilesToFolder({Scanned(first), Scanned(second)}, folder, observer);
    EXPECT_EQ(outcomes[0].target, folder + "x.png");
    EXPECT_EQ(outcomes[1].target, folder + "x(1).png");
    EXPECT_EQ(ReadAll(folder + "x(1).png"), "second");

    // The folder without its final "/" works alike.
    const FileOutcome beside = CopyFileToFolder(Scanned(first), tree.Path("a"));
    EXPECT_EQ(beside.target, tree.Path("a/x(1).png"));
    EXPECT_EQ(ReadAll(first), "first");
}

TEST(CopyFileTest, ProgressIsReportedPerBlockAndACancelRemovesTheCopy)
{
    TempTree tree;
    const std::string source = tree.File("big.jpg", TempTree::Bytes(5 * 1024 * 1024, 3));
    const std::string folder = tree.Folder("dest");
    std::vector<double> fractions;
    const FileOutcome done = CopyFileToFolder(Scanned(source), folder, [&](double fraction) {
        fractions.push_back(fraction);
        return true;
    });
    ASSERT_EQ(done.status, FileStatus::Done);
    EXPECT_GE(fractions.size(), 5u);
    EXPECT_EQ(fractions.back(), 1.0);

    int calls = 0;
    const FileOutcome cancelled = CopyFileToFolder(Scanned(source), folder, [&](double) { return ++calls < 2; });
    EXPECT_EQ(cancelled.status, FileStatus::Cancelled);
    EXPECT_FALSE(Exists(folder + "big(1).jpg"));
}

TEST(CopyFileTest, ASourceThatShrinksOrGrowsWhileCopiedLeavesNoCopy)
{
    TempTree tree;
    const std::string folder = tree.Folder("dest");
    for (const off_t newSize : {off_t(1024 * 1024 + 10), off_t(4 * 1024 * 1024)}) {
        const std::string source = tree.File("moving.jpg", TempTree::Bytes(2 * 1024 * 1024, 5));
        const ScannedFile scanned = Scanned(source);
        bool changed = false;
        const FileOutcome outcome = CopyFileToFolder(scanned, folder, [&](double) {
            if (!changed) changed = ::truncate(source.c_str(), newSize) == 0;
            return true;
        });
        EXPECT_EQ(outcome.status, FileStatus::Changed) << newSize;
        EXPECT_FALSE(Exists(folder + "moving.jpg")) << newSize;
    }
}

TEST(CopyFileTest, ChangedSourcesAndMissingFoldersFail)
{
    TempTree tree;
    const std::string source = tree.File("a.jpg", "abc");
    const ScannedFile scanned = Scanned(source);
    tree.File("a.jpg", "abcd");
    const std::string folder = tree.Folder("dest");
    EXPECT_EQ(CopyFileToFolder(scanned, folder).status, FileStatus::Changed);
    ASSERT_EQ(::symlink(source.c_str(), tree.Path("link.jpg").c_str()), 0);
    EXPECT_EQ(CopyFileToFolder({tree.Path("link.jpg"), 4, std::nullopt}, folder).status, FileStatus::Changed);
    EXPECT_EQ(CopyFileToFolder(Scanned(source), tree.Path("nowhere")).status, FileStatus::Failed);
    EXPECT_FALSE(Exists(folder + "a.jpg"));
    EXPECT_FALSE(Exists(folder + "link.jpg"));
}

TEST(CopyFileTest, AFullDiskLeavesNoHalfWrittenCopy)
{
    TempTree tree;
    const std::string source = tree.File("big.jpg", TempTree::Bytes(2 * 1024 * 1024, 9));
    const std::string small = tree.Folder("small");
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(small, "size=256k")) return testing::kNoMount;
        const FileOutcome outcome = CopyFileToFolder(Scanned(source), small);
        if (outcome.status != FileStatus::Failed || outcome.error != ENOSPC) return "not a failure with ENOSPC";
        if (Exists(small + "big.jpg")) return "half-written copy left";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

TEST(CopyFileTest, WorksBelowPathsLongerThanPathMax)
{
    TempTree tree;
    const testing::DeepFolder deep(tree.Root());
    const std::string source = deep.File("deep.jpg", "deep");
    const std::string folder = tree.Folder("dest");
    EXPECT_EQ(CopyFileToFolder({source, 4, std::nullopt}, folder).status, FileStatus::Done);
    EXPECT_EQ(ReadAll(folder + "deep.jpg"), "deep");
    const std::string back = tree.File("back.jpg", "back");
    EXPECT_EQ(CopyFileToFolder(Scanned(back), deep.Path()).status, FileStatus::Done);
    EXPECT_TRUE(deep.Has("back.jpg"));
}

// --- Moving --------------------------------------------------------------------------------

TEST(MoveFileTest, MoveWithinAFileSystemIsARenameThatReplacesNothing)
{
    TempTree tree;
    const std::string source = OldFile(tree, "src/x.jpg", "moved", 0644);
    const std::string folder = tree.Folder("dest");
    tree.File("dest/x.jpg", "resident");
    const FileOutcome outcome = MoveFileToFolder(Scanned(source), folder);
    ASSERT_EQ(outcome.status, FileStatus::Done);
    EXPECT_EQ(outcome.target, folder + "x(1).jpg");
    EXPECT_EQ(ReadAll(folder + "x.jpg"), "resident");
    EXPECT_EQ(ReadAll(folder + "x(1).jpg"), "moved");
    EXPECT_EQ(StatOf(folder + "x(1).jpg").st_mtim.tv_sec, 1'200'000'000);
    EXPECT_FALSE(Exists(source));
}

TEST(MoveFileTest, MovingIntoTheOwnFolderGivesANumberedName)
{
    TempTree tree;
    const std::string source = tree.File("p/name.ext", "self");
    const FileOutcome outcome = MoveFileToFolder(Scanned(source), tree.Folder("p"));
    EXPECT_EQ(outcome.target, tree.Path("p/name(1).ext"));
    EXPECT_EQ(ReadAll(tree.Path("p/name(1).ext")), "self");
    EXPECT_FALSE(Exists(source));
}

TEST(MoveFileTest, AReadOnlyOrChangedSourceIsNotMoved)
{
    TempTree tree;
    const std::string locked = tree.File("src/locked.jpg", "locked");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string touched = tree.File("src/touched.jpg", "t");
    ScannedFile touchedScan = Scanned(touched);
    *touchedScan.modifiedNs += 1;
    const std::string folder = tree.Folder("dest");
    JobObserver observer;
    const auto outcomes = MoveFilesToFolder({Scanned(locked), touchedScan}, folder, observer);
    EXPECT_EQ(outcomes[0].status, FileStatus::ReadOnly);
    EXPECT_EQ(outcomes[1].status, FileStatus::Changed);
    EXPECT_TRUE(Exists(locked));
    EXPECT_TRUE(Exists(touched));
    EXPECT_FALSE(Exists(folder + "locked.jpg"));
    EXPECT_FALSE(Exists(folder + "touched.jpg"));
}

TEST(MoveFileTest, AcrossFileSystemsTheSourceGoesOnlyAfterAWholeCopy)
{
    TempTree tree;
    const std::string content = TempTree::Bytes(1024 * 1024 + 3, 11);
    const std::string source = OldFile(tree, "src/x.jpg", content, 0600);
    const std::string volume = tree.Folder("volume");
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(volume)) return testing::kNoMount;
        const FileOutcome outcome = MoveFileToFolder(Scanned(source), volume);
        if (outcome.status != FileStatus::Done) return "not done";
        if (outcome.target != volume + "x.jpg") return "target " + outcome.target;
        if (ReadAll(volume + "x.jpg") != content) return "content differs";
        if ((StatOf(volume + "x.jpg").st_mode & 07777) != 0600) return "mode lost";
        if (StatOf(volume + "x.jpg").st_mtim.tv_sec != 1'200'000'000) return "time lost";
        if (Exists(source)) return "source still there";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

// A source on a read-only mount can be copied but not removed: the move fails and its copy goes.
TEST(MoveFileTest, ASourceThatCannotBeRemovedFailsTheMoveAndTakesItsCopyAlong)
{
    TempTree tree;
    const std::string source = tree.File("src/x.jpg", "stays");
    const std::string sourceFolder = tree.Path("src");
    const std::string volume = tree.Folder("volume");
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(volume)) return testing::kNoMount;
        if (::mount(sourceFolder.c_str(), sourceFolder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, sourceFolder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return testing::kNoMount;
        }
        const FileOutcome outcome = MoveFileToFolder(Scanned(source), volume);
        if (outcome.status != FileStatus::Failed || outcome.error != EROFS) return "move did not fail with EROFS";
        if (Exists(volume + "x.jpg")) return "copy left behind";
        if (ReadAll(source) != "stays") return "source lost";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

}  // namespace
}  // namespace tallowmere
