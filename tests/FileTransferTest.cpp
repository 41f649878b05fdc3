// Copying and moving into a folder: numbered names, nothing replaced, metadata kept, half-written
// copies removed, moves across file systems and sources that cannot be removed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

// lstat describes a link itself rather than its target.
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
    // The first entry is the access time and the second the modification time; the nanosecond part
    // shows whether sub-second precision is carried over.
    const struct timespec times[2] = {{1'000'000'000, 5}, {1'200'000'000, 123'456'789}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(CopyFileTest, CopyKeepsContentPermissionBitsAndModificationTime)
{
    TempTree tree;
    // The extra 17 bytes leave a partial last block for any power-of-two block size.
    const std::string content = TempTree::Bytes(3 * 1024 * 1024 + 17, 7);
    const std::string source = OldFile(tree, "src/IMG_0001.JPG", content, 0640);
    const std::string folder = tree.Folder("dest");
    const FileOutcome outcome = CopyFileToFolder(Scanned(source), folder);
    ASSERT_EQ(outcome.status, FileStatus::Done);
    EXPECT_EQ(outcome.target, folder + "IMG_0001.JPG");
    EXPECT_EQ(ReadAll(outcome.target), content);
    const struct stat copy = StatOf(outcome.target);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type.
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

    // IMG_0001.JPG and (1) are files and (2) is a dangling link, so (3) is the first free name.
    EXPECT_EQ(CopyFileToFolder(Scanned(source), folder).target, folder + "IMG_0001(3).JPG");
    // For "a.b.jpg" the number goes before ".jpg" only.
    EXPECT_EQ(CopyFileToFolder(Scanned(dotted), folder).target, folder + "a.b(1).jpg");
    EXPECT_EQ(ReadAll(folder + "IMG_0001.JPG"), "old0");
    EXPECT_EQ(ReadAll(folder + "IMG_0001(1).JPG"), "old1");
    EXPECT_EQ(ReadAll(folder + "IMG_0001(3).JPG"), "new");
    // Copying never writes through the dangling link.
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
    // The first copy already holds "x.png", so the second file of that name in the same batch gets
    // "x(1).png".
    EXPECT_EQ(outcomes[1].target, folder + "x(1).png");
    EXPECT_EQ(ReadAll(folder + "x(1).png"), "second");

    // The folder without its final "/" works alike.
    const FileOutcome beside = CopyFileToFolder(Scanned(first), tree.Path("a"));
    // Copying into the source's own folder gives a numbered name, and the source is left as it
    // was.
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
    // A 5 MiB file gives at least five progress calls.
    EXPECT_GE(fractions.size(), 5u);
    // The last fraction reported is exactly 1.0.
    EXPECT_EQ(fractions.back(), 1.0);

    int calls = 0;
    // The first call returns true because 1 < 2, and the second returns false, which cancels the
    // copy after one block.
    const FileOutcome cancelled = CopyFileToFolder(Scanned(source), folder, [&](double) { return ++calls < 2; });
    EXPECT_EQ(cancelled.status, FileStatus::Cancelled);
    // The first copy holds "big.jpg", so the cancelled copy would have been "big(1).jpg"; its
    // partial file is removed.
    EXPECT_FALSE(Exists(folder + "big(1).jpg"));
}

TEST(CopyFileTest, ASourceThatShrinksOrGrowsWhileCopiedLeavesNoCopy)
{
    TempTree tree;
    const std::string folder = tree.Folder("dest");
    // The 2 MiB source shrinks to 1 MiB + 10 bytes in one round and grows to 4 MiB in the other.
    for (const off_t newSize : {off_t(1024 * 1024 + 10), off_t(4 * 1024 * 1024)}) {
        const std::string source = tree.File("moving.jpg", TempTree::Bytes(2 * 1024 * 1024, 5));
        const ScannedFile scanned = Scanned(source);
        bool changed = false;
        const FileOutcome outcome = CopyFileToFolder(scanned, folder, [&](double) {
            // The flag limits the truncation to the first progress call, after the copy has
            // started.
            if (!changed) changed = ::truncate(source.c_str(), newSize) == 0;
            return true;
        });
        EXPECT_EQ(outcome.status, FileStatus::Changed) << newSize;
        // Because no copy is left, the second round again targets "moving.jpg".
        EXPECT_FALSE(Exists(folder + "moving.jpg")) << newSize;
    }
}

TEST(CopyFileTest, ChangedSourcesAndMissingFoldersFail)
{
    TempTree tree;
    const std::string source = tree.File("a.jpg", "abc");
    const ScannedFile scanned = Scanned(source);
    // The source grows from the scanned 3 bytes to 4.
    tree.File("a.jpg", "abcd");
    const std::string folder = tree.Folder("dest");
    EXPECT_EQ(CopyFileToFolder(scanned, folder).status, FileStatus::Changed);
    ASSERT_EQ(::symlink(source.c_str(), tree.Path("link.jpg").c_str()), 0);
    // The size 4 matches the link target, but a link is refused as Changed all the same.
    EXPECT_EQ(CopyFileToFolder({tree.Path("link.jpg"), 4, std::nullopt}, folder).status, FileStatus::Changed);
    // A folder that does not exist is a plain failure.
    EXPECT_EQ(CopyFileToFolder(Scanned(source), tree.Path("nowhere")).status, FileStatus::Failed);
    EXPECT_FALSE(Exists(folder + "a.jpg"));
    EXPECT_FALSE(Exists(folder + "link.jpg"));
}

TEST(CopyFileTest, AFullDiskLeavesNoHalfWrittenCopy)
{
    TempTree tree;
    const std::string source = tree.File("big.jpg", TempTree::Bytes(2 * 1024 * 1024, 9));
    const std::string small = tree.Folder("small");
    // The lambda returns the first problem it finds as text, and an empty text means every check
    // passed.
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        // A 256 KiB tmpfs cannot hold the 2 MiB source, so writing the copy runs out of space.
        if (!testing::MountTmpfs(small, "size=256k")) return testing::kNoMount;
        const FileOutcome outcome = CopyFileToFolder(Scanned(source), small);
        // The outcome carries errno, here ENOSPC.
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
    // The source lies below a path longer than PATH_MAX.
    const testing::DeepFolder deep(tree.Root());
    const std::string source = deep.File("deep.jpg", "deep");
    const std::string folder = tree.Folder("dest");
    EXPECT_EQ(CopyFileToFolder({source, 4, std::nullopt}, folder).status, FileStatus::Done);
    EXPECT_EQ(ReadAll(folder + "deep.jpg"), "deep");
    const std::string back = tree.File("back.jpg", "back");
    // The copy also works in the other direction, into the deep folder.
    EXPECT_EQ(CopyFileToFolder(Scanned(back), deep.Path()).status, FileStatus::Done);
    EXPECT_TRUE(deep.Has("back.jpg"));
}

// --- Moving --------------------------------------------------------------------------------

TEST(MoveFileTest, MoveWithinAFileSystemIsARenameThatReplacesNothing)
{
    TempTree tree;
    const std::string source = OldFile(tree, "src/x.jpg", "moved", 0644);
    const std::string folder = tree.Folder("dest");
    // The destination already holds "x.jpg", so the move must pick "x(1).jpg" rather than rename
    // over it.
    tree.File("dest/x.jpg", "resident");
    const FileOutcome outcome = MoveFileToFolder(Scanned(source), folder);
    ASSERT_EQ(outcome.status, FileStatus::Done);
    EXPECT_EQ(outcome.target, folder + "x(1).jpg");
    EXPECT_EQ(ReadAll(folder + "x.jpg"), "resident");
    EXPECT_EQ(ReadAll(folder + "x(1).jpg"), "moved");
    // A rename within one file system keeps the modification time set by OldFile.
    EXPECT_EQ(StatOf(folder + "x(1).jpg").st_mtim.tv_sec, 1'200'000'000);
    EXPECT_FALSE(Exists(source));
}

TEST(MoveFileTest, MovingIntoTheOwnFolderGivesANumberedName)
{
    TempTree tree;
    const std::string source = tree.File("p/name.ext", "self");
    const FileOutcome outcome = MoveFileToFolder(Scanned(source), tree.Folder("p"));
    // The file's own name counts as taken in its own folder.
    EXPECT_EQ(outcome.target, tree.Path("p/name(1).ext"));
    EXPECT_EQ(ReadAll(tree.Path("p/name(1).ext")), "self");
    EXPECT_FALSE(Exists(source));
}

TEST(MoveFileTest, AReadOnlyOrChangedSourceIsNotMoved)
{
    TempTree tree;
    const std::string locked = tree.File("src/locked.jpg", "locked");
    // Mode 0444 makes the move report ReadOnly, as deletion does.
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string touched = tree.File("src/touched.jpg", "t");
    ScannedFile touchedScan = Scanned(touched);
    *touchedScan.modifiedNs += 1;
    // The touched scan had its modification time moved forward by 1 ns, so that file is Changed.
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
        // The tmpfs is a separate file system, so a rename cannot move the file there and a copy
        // must be made instead.
        if (!testing::MountTmpfs(volume)) return testing::kNoMount;
        const FileOutcome outcome = MoveFileToFolder(Scanned(source), volume);
        if (outcome.status != FileStatus::Done) return "not done";
        if (outcome.target != volume + "x.jpg") return "target " + outcome.target;
        if (ReadAll(volume + "x.jpg") != content) return "content differs";
        // Mode 0600 and the time set by OldFile must both survive the copy.
        if ((StatOf(volume + "x.jpg").st_mode & 07777) != 0600) return "mode lost";
        if (StatOf(volume + "x.jpg").st_mtim.tv_sec != 1'200'000'000) return "time lost";
        // The source is removed only after the whole copy is in place.
        if (Exists(source)) return "source still there";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

// A 3 MiB photo moved to another file system, overwritten in place (same size) after its first
// MiB was copied: the copy would hold old bytes at one place and new at the other. The source
// stays, the copy goes, the move fails; also when the writer puts the old time back.
TEST(MoveFileTest, ASourceWrittenWhileCopiedAcrossFileSystemsStays)
{
    for (const bool isTimePutBack : {false, true}) {
        TempTree tree;
        const std::string content = TempTree::Bytes(3 * 1024 * 1024, 13);
        const std::string source = OldFile(tree, "src/photo.jpg", content, 0644);
        const std::string volume = tree.Folder("volume");
        const auto complaint = testing::InPrivateMounts([&]() -> std::string {
            // 16 MiB holds the 3 MiB copy, so only the write to the source can make the move fail.
            if (!testing::MountTmpfs(volume, "size=16m")) return testing::kNoMount;
            const ScannedFile scanned = Scanned(source);
            ::usleep(20'000);  // a coarse clock must tick on for the status-change time to move
            bool isWritten = false;
            const FileOutcome outcome = MoveFileToFolder(scanned, volume, [&](double) {
                // The source is written once, in the first progress call; later calls just go on.
                if (isWritten) return true;
                const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
                // Two same-size writes, at byte 100 and at 2 MiB, leave the size unchanged, so
                // only the status-change time or a content check can reveal them.
                isWritten = ::pwrite(fd, "edited!", 7, 100) == 7 && ::pwrite(fd, "edited!", 7, 2 * 1024 * 1024) == 7;
                ::close(fd);
                if (isTimePutBack) {
                    // These are the times OldFile set, so the modification time looks untouched.
                    const struct timespec times[2] = {{1'000'000'000, 5}, {1'200'000'000, 123'456'789}};
                    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
                }
                return true;
            });
            if (!isWritten) return "the source was not written";
            if (outcome.status != FileStatus::Changed) return "not a failure as changed";
            if (Exists(volume + "photo.jpg")) return "copy left behind";
            std::string expected = content;
            expected.replace(100, 7, "edited!");
            expected.replace(2 * 1024 * 1024, 7, "edited!");
            // The source must keep both edits, which shows the move did not remove or roll it
            // back.
            if (ReadAll(source) != expected) return "source lost";
            return "";
        });
        if (!complaint) GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(*complaint, "") << (isTimePutBack ? "time put back" : "time moved");
    }
}

// A source on a read-only mount could be copied but not removed: the move fails at once, before
// any copy is made.
TEST(MoveFileTest, ASourceThatCannotBeRemovedFailsTheMoveAndTakesItsCopyAlong)
{
    TempTree tree;
    const std::string source = tree.File("src/x.jpg", "stays");
    const std::string sourceFolder = tree.Path("src");
    const std::string volume = tree.Folder("volume");
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(volume)) return testing::kNoMount;
        // The bind mount of the folder onto itself, followed by a read-only remount, makes the
        // source folder read-only without touching the rest of the tree.
        if (::mount(sourceFolder.c_str(), sourceFolder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, sourceFolder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return testing::kNoMount;
        }
        const FileOutcome outcome = MoveFileToFolder(Scanned(source), volume);
        // The outcome must be Unremovable with EROFS, and no copy may have been made.
        if (outcome.status != FileStatus::Unremovable || outcome.error != EROFS) return "move did not fail with EROFS";
        if (Exists(volume + "x.jpg")) return "copy left behind";
        if (ReadAll(source) != "stays") return "source lost";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

// An immutable file passes the folder's test but its unlink is refused: across file systems the
// copy is made and removed again; on one file system the rename is refused. Either way the file
// counts as one that cannot be removed from its folder.
TEST(MoveFileTest, AnImmutableSourceCannotBeRemovedAndStays)
{
    TempTree tree;
    const std::string here = tree.Folder("here");
    const std::string there = tree.Folder("there");
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        // Both folders are tmpfs mounts, so "there" is another file system while "here/dest/"
        // shares the source's.
        if (!testing::MountTmpfs(here) || !testing::MountTmpfs(there)) return testing::kNoMount;
        const std::string source = here + "src/x.jpg";
        ::mkdir((here + "src").c_str(), 0755);
        std::ofstream(source) << "stays";
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = FS_IMMUTABLE_FL;
        // Setting the immutable flag needs a privilege and file-system support; without them the
        // test returns early.
        const bool isImmutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        if (!isImmutable) return testing::kNoMount;
        std::string problem;
        // The first folder forces a copy followed by removal, and the second forces a rename
        // within one file system.
        for (const std::string& folder : {there, here + "dest/"}) {
            ::mkdir(folder.c_str(), 0755);
            const FileOutcome outcome = MoveFileToFolder(Scanned(source), folder);
            // Both paths must report Unremovable with EPERM.
            if (outcome.status != FileStatus::Unremovable || outcome.error != EPERM) problem += "not unremovable; ";
            if (Exists(folder + "x.jpg")) problem += "copy left behind; ";
        }
        if (ReadAll(source) != "stays") problem += "source lost; ";
        // The immutable flag is cleared again so that the file can be removed afterwards.
        const int unlock = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        flags = 0;
        ::ioctl(unlock, FS_IOC_SETFLAGS, &flags);
        ::close(unlock);
        return problem;
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace or immutable files here";
    EXPECT_EQ(*complaint, "");
}

}  // namespace
}  // namespace tallowmere
