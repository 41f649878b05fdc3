// Permanent deletion, renaming, free numbered names and the batch loop, on real files.

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fileops/DeleteFile.h"
#include "fileops/FileBatch.h"
#include "fileops/FileTransfer.h"
#include "fileops/RenameFile.h"
#include "fileops/ScanMatch.h"
#include "fileops/Trash.h"
#include "fileops/UniqueFileName.h"
#include "scan/ScanOptions.h"
#include "support/FileOpsSupport.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::Scanned;
using testing::TempTree;
using testing::Touch;

// --- Permanent deletion --------------------------------------------------------------------

TEST(DeleteFilePermanentlyTest, DeletesTheFileItsNameAndNothingElse)
{
    TempTree tree;
    // The name starts with "-rf" and holds quotes, a newline and a byte pair that is not valid
    // UTF-8. A neighbour named after its first word shows that only the exact path is removed,
    // whatever its bytes are.
    const std::string name = "-rf \"x\" 'y'\n\xc3\x28.jpg";
    const std::string file = tree.File(name, "data");
    const std::string neighbour = tree.File("-rf.jpg", "data");
    EXPECT_EQ(DeleteFilePermanently(Scanned(file)).status, FileStatus::Done);
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Exists(neighbour));
}

// Passing the test shows that the deletion does not depend on handing the whole path to a single
// path-based call, because the kernel rejects paths longer than PATH_MAX.
TEST(DeleteFilePermanentlyTest, WorksBelowPathsLongerThanPathMax)
{
    TempTree tree;
    const testing::DeepFolder deep(tree.Root());
    const std::string file = deep.File("deep.jpg", "deep");
    // The scanned size 4 matches the content "deep", and std::nullopt gives no modification time
    // to compare.
    const ScannedFile scanned{file, 4, std::nullopt};
    ASSERT_GT(file.size(), static_cast<std::size_t>(PATH_MAX));
    EXPECT_EQ(DeleteFilePermanently(scanned).status, FileStatus::Done);
    // The second call finds nothing and reports Missing rather than Failed, which also proves that
    // the first call really removed the file.
    EXPECT_EQ(DeleteFilePermanently(scanned).status, FileStatus::Missing);
}

// A search root the user named through a link is followed; a link below the root never is.
TEST(DeleteFilePermanentlyTest, ARootNamedThroughALinkIsFollowedButNothingBelowIt)
{
    TempTree tree;
    const std::string real = tree.File("real/album/a.jpg", "data");
    const std::string root = tree.Path("root");
    ASSERT_EQ(::symlink(tree.Path("real").c_str(), root.c_str()), 0);
    const std::string throughRoot = root + "/album/a.jpg";
    // The root prefix includes the slash that follows it, so for a root of "/t/root" (7
    // characters) the length is 8 and the rest of the path starts at "album/a.jpg".
    const std::size_t rootLength = root.size() + 1;  // "…/root/"

    // With a root length of 0 no part of the path counts as the root, so the "root" link is a link
    // below the root; the file is reported Changed and left in place.
    EXPECT_EQ(DeleteFilePermanently(ScannedFile{throughRoot, 4, std::nullopt, 0}).status, FileStatus::Changed);
    EXPECT_TRUE(Exists(real));

    const std::string inner = tree.Path("real/inner");
    // This link sits inside the real tree and is reached after the root prefix, so it must be
    // refused even though it leads to the same file.
    ASSERT_EQ(::symlink(tree.Path("real/album").c_str(), inner.c_str()), 0);
    EXPECT_EQ(DeleteFilePermanently(ScannedFile{root + "/inner/a.jpg", 4, std::nullopt, rootLength}).status,
              FileStatus::Changed);
    EXPECT_TRUE(Exists(real));

    // The same path with the real root length treats the "root" link as part of the root and
    // follows it, so the file behind it is deleted.
    EXPECT_EQ(DeleteFilePermanently(ScannedFile{throughRoot, 4, std::nullopt, rootLength}).status, FileStatus::Done);
    EXPECT_FALSE(Exists(real));

    const std::string top = tree.File("real/top.jpg", "top");
    // The size 3 matches "top"; a file lying directly under a linked root is also reached.
    EXPECT_EQ(DeleteFilePermanently(ScannedFile{root + "/top.jpg", 3, std::nullopt, rootLength}).status,
              FileStatus::Done);
    EXPECT_FALSE(Exists(top));
}

TEST(DeleteFilePermanentlyTest, RefusesReadOnlyFilesEvenForRoot)
{
    TempTree tree;
    const std::string file = tree.File("locked.jpg", "data");
    // The kernel lets a file be unlinked whatever its own mode bits are, and root may unlink it
    // regardless. The ReadOnly result therefore has to come from the operation's own check of the
    // mode.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(DeleteFilePermanently(Scanned(file)).status, FileStatus::ReadOnly);
    EXPECT_TRUE(Exists(file));
}

// Every way the file can differ from what the scan saw fails that file and leaves it alone.
TEST(DeleteFilePermanentlyTest, FilesChangedSinceTheScanAreLeftAlone)
{
    TempTree tree;
    const std::string sized = tree.File("sized.jpg", "abc");
    const ScannedFile sizedScan = Scanned(sized);
    // Rewriting the file with "abcdef" grows it from the scanned 3 bytes to 6.
    tree.File("sized.jpg", "abcdef");

    const std::string timed = tree.File("timed.jpg", "abc");
    // The scanned modification time is moved back by one second, which is 1'000'000'000 ns, so it
    // no longer matches the file on disk.
    ScannedFile timedScan = Scanned(timed);
    *timedScan.modifiedNs -= 1'000'000'000;

    const std::string original = tree.File("original.jpg", "abc");
    const std::string replaced = tree.File("replaced.jpg", "abc");
    const ScannedFile replacedScan = Scanned(replaced);
    ASSERT_EQ(::unlink(replaced.c_str()), 0);
    // The link's target has the same 3 bytes, so the size read through the link would match; only
    // the fact that it is a link marks it as changed.
    ASSERT_EQ(::symlink(original.c_str(), replaced.c_str()), 0);

    const std::string inner = tree.File("folder/inner.jpg", "abc");
    const ScannedFile innerScan = Scanned(inner);
    ASSERT_EQ(::rename(tree.Path("folder").c_str(), tree.Path("moved").c_str()), 0);
    // The file still exists under "moved", but its scanned path now runs through a link that
    // replaced its folder.
    ASSERT_EQ(::symlink(tree.Path("moved").c_str(), tree.Path("folder").c_str()), 0);

    const std::string asFolder = tree.Folder("nowfolder.jpg");
    // The folder path ends in "/", so dropping the last character names the folder itself, which
    // the scan is made to take for a file of size 0.
    const ScannedFile folderScan{asFolder.substr(0, asFolder.size() - 1), 0, std::nullopt};

    EXPECT_EQ(DeleteFilePermanently(sizedScan).status, FileStatus::Changed);
    EXPECT_EQ(DeleteFilePermanently(timedScan).status, FileStatus::Changed);
    EXPECT_EQ(DeleteFilePermanently(replacedScan).status, FileStatus::Changed);
    EXPECT_EQ(DeleteFilePermanently(innerScan).status, FileStatus::Changed);
    EXPECT_EQ(DeleteFilePermanently(folderScan).status, FileStatus::Changed);
    EXPECT_EQ(DeleteFilePermanently({tree.Path("none.jpg"), 0, std::nullopt}).status, FileStatus::Missing);
    // A relative path is a failure rather than a missing file.
    EXPECT_EQ(DeleteFilePermanently({"relative.jpg", 0, std::nullopt}).status, FileStatus::Failed);
    // Every original stays, including the inner file at its new place under "moved".
    for (const auto& path : {sized, timed, original, replaced, tree.Path("moved/inner.jpg"), asFolder}) {
        EXPECT_TRUE(Exists(path)) << path;
    }
}

// --- Another file in the scanned file's place ----------------------------------------------

// `touch -r a.jpg other.jpg; mv other.jpg a.jpg`: the size and time the scan saw, but another
// file. No operation that removes a file takes it for the scanned one.
TEST(RemovingOperationsTest, AFileReplacedByOneOfTheSameSizeAndTimeStays)
{
    using Operation = std::function<FileOutcome(const ScannedFile&, const TempTree&)>;
    // Each operation gets the tree so that it can place its trash or destination folder inside the
    // test's own temporary tree.
    const std::vector<std::pair<std::string, Operation>> operations = {
        {"delete", [](const ScannedFile& file, const TempTree&) { return DeleteFilePermanently(file); }},
        {"trash",
         [](const ScannedFile& file, const TempTree& tree) {
             Trash trash(tree.Path("trash"));
             // The checks below look for the sent file under the trash folder's "files" subfolder.
             return trash.Send(file);
         }},
        {"move", [](const ScannedFile& file, const TempTree& tree) { return MoveFileToFolder(file, tree.Folder("dest")); }},
    };
    for (const auto& [name, operation] : operations) {
        // A fresh tree for each operation keeps one operation's results out of the next one's
        // checks.
        TempTree tree;
        const std::string file = tree.File("a.jpg", "scanned copy");
        const ScannedFile scanned = Scanned(file);
        // "scanned copy" and "unique photo" both have 12 bytes, so together with the kept time
        // neither size nor modification time tells the two files apart.
        testing::ReplaceKeepingSizeAndTime(file, "unique photo");
        // This assertion proves that the replacement really kept the scanned modification time, so
        // any detection must rest on something other than size and time.
        ASSERT_EQ(Scanned(file).modifiedNs, scanned.modifiedNs);
        EXPECT_EQ(operation(scanned, tree).status, FileStatus::Changed) << name;
        EXPECT_EQ(ReadAll(file), "unique photo") << name;
        EXPECT_FALSE(Exists(tree.Path("dest/a.jpg"))) << name;
        EXPECT_FALSE(Exists(tree.Path("trash/files/a.jpg"))) << name;
    }
}

// --- Files touched since the scan ----------------------------------------------------------

// A file and the two other members of its group, as the scan saw them.
struct ScannedGroup {
    // Members are initialised in declaration order, so the tree must come first; the content, the
    // three files and their scans all depend on it.
    TempTree tree;
    std::string content = TempTree::Bytes(3000, 4);
    std::string file = tree.File("a/x.jpg", content);
    std::string first = tree.File("b/x.jpg", content);
    std::string second = tree.File("c/x.jpg", content);
    ScannedFile scanned = Scanned(file);
    // These are the other two members of the group as the scan saw them, which is what a touched
    // file is checked against.
    std::vector<ScannedFile> members{Scanned(first), Scanned(second)};

    GroupMembers Members() const
    {
        // The callable captures this and returns the members as they are when called, so a case
        // that changes members afterwards is seen. The group must outlive the callable.
        return [this] { return members; };
    }
    // Writes one byte in place (1-based position), keeping the size.
    void Overwrite(const std::string& path, uint64_t position) const
    {
        std::string changed = content;
        // Inverting every bit makes the byte always differ from the original; position 1 maps to
        // index 0.
        changed[position - 1] = static_cast<char>(~changed[position - 1]);
        // Cutting off the root turns the absolute path back into the tree-relative name that File
        // expects, and the size stays 3000.
        tree.File(path.substr(tree.Root().size()), changed);
    }
};

struct MatchCase {
    const char* name;
    std::function<void(ScannedGroup&)> change;
    ScanMatch expected;
    // Cases that do not name an accuracy are checked at the low setting.
    int accuracy = kAccuracyLow;
};

TEST(MatchScanTest, OnlyATouchedFileWhoseDecidingBytesStillAgreeGoesOn)
{
    // A touched file passes only while some other member still matches the scan and the bytes the
    // accuracy reads are unchanged. Growing, replacement and links count as Changed; an
    // unreachable path counts as Unreached.
    const MatchCase cases[] = {
        {"as the scan saw it", [](ScannedGroup&) {}, ScanMatch::Same},
        {"touched", [](ScannedGroup& g) { Touch(g.file); }, ScanMatch::Same},
        {"touched, the first member gone",
         [](ScannedGroup& g) {
             Touch(g.file);
             ::unlink(g.first.c_str());
         },
         ScanMatch::Same},
        {"touched, the first member touched too",
         [](ScannedGroup& g) {
             Touch(g.file);
             Touch(g.first);
         },
         ScanMatch::Same},
        {"touched, no member left as the scan saw it",
         [](ScannedGroup& g) {
             // The first member is gone and the second is replaced by an equal file, so no member
             // is left as the scan saw it.
             Touch(g.file);
             ::unlink(g.first.c_str());
             testing::ReplaceKeepingSizeAndTime(g.second, g.content);
         },
         ScanMatch::Changed},
        {"touched, a member that is the file itself",
         [](ScannedGroup& g) {
             Touch(g.file);
             // The only member left is the file itself, which cannot vouch for itself.
             g.members = {g.scanned};
         },
         ScanMatch::Changed},
        {"touched, the scan's accuracy unknown", [](ScannedGroup& g) { Touch(g.file); }, ScanMatch::Changed, 0},
        {"a deciding byte rewritten", [](ScannedGroup& g) { g.Overwrite(g.file, 1); }, ScanMatch::Changed},
        {"a byte a Low scan never reads", [](ScannedGroup& g) { g.Overwrite(g.file, 1000); }, ScanMatch::Same},
        {"the same byte at High accuracy", [](ScannedGroup& g) { g.Overwrite(g.file, 1000); }, ScanMatch::Changed,
         kAccuracyHigh},
        {"replaced by an equal file",
         [](ScannedGroup& g) { testing::ReplaceKeepingSizeAndTime(g.file, g.content); }, ScanMatch::Changed},
        {"grown", [](ScannedGroup& g) { g.tree.File("a/x.jpg", g.content + "!"); }, ScanMatch::Changed},
        {"a link in its place",
         [](ScannedGroup& g) {
             ::unlink(g.file.c_str());
             ::symlink(g.first.c_str(), g.file.c_str());
         },
         ScanMatch::Changed},
        {"gone", [](ScannedGroup& g) { ::unlink(g.file.c_str()); }, ScanMatch::Unreached},
        {"its folder swapped for a link",
         [](ScannedGroup& g) {
             ::rename(g.tree.Path("a").c_str(), g.tree.Path("a-old").c_str());
             ::symlink(g.tree.Path("a-old").c_str(), g.tree.Path("a").c_str());
         },
         ScanMatch::Unreached},
    };
    // Each case builds its own group, so changes made by one case never reach another.
    for (const MatchCase& c : cases) {
        ScannedGroup group;
        c.change(group);
        // The copy is passed because MatchScan may update the times in it, as the next test shows.
        ScannedFile file = group.scanned;
        EXPECT_EQ(MatchScan(file, group.Members(), c.accuracy), c.expected) << c.name;
    }
}

// The comparison pins the file to its times as compared: it is removed only while nothing was
// written to it since, even a write whose modification time is put back.
TEST(MatchScanTest, ATouchedFileIsRemovedOnlyAsItWasCompared)
{
    for (const bool isWrittenAfter : {false, true}) {
        ScannedGroup group;
        Touch(group.file);
        ScannedFile file = group.scanned;
        // A match stores the file's current modification time and its status-change time in the
        // copy that is later used for deletion.
        ASSERT_EQ(MatchScan(file, group.Members(), kAccuracyLow), ScanMatch::Same);
        EXPECT_EQ(file.modifiedNs, Scanned(group.file).modifiedNs);
        ASSERT_TRUE(file.changedNs.has_value());
        if (isWrittenAfter) {
            ::usleep(20'000);  // a coarse clock must tick on for the status-change time to move
            // The write in place changes the first byte and moves the status-change time, and the
            // following Touch does not move it back.
            group.Overwrite(group.file, 1);
            Touch(group.file);
        }
        // Deletion compares the file with the times that were pinned, so any write after the
        // comparison makes it Changed.
        EXPECT_EQ(DeleteFilePermanently(file).status, isWrittenAfter ? FileStatus::Changed : FileStatus::Done);
        EXPECT_EQ(Exists(group.file), isWrittenAfter);
    }
}

// --- Renaming ------------------------------------------------------------------------------

TEST(RenameFileTest, RenamesInsideTheFileFolder)
{
    TempTree tree;
    const std::string file = tree.File("p/IMG_0001.JPG", "data");
    const FileOutcome outcome = RenameFile(Scanned(file), " img_0001 .JPG");
    ASSERT_EQ(outcome.status, FileStatus::Done);
    // Leading and trailing spaces are kept, and the target is the new full path in the same
    // folder.
    EXPECT_EQ(outcome.target, tree.Path("p/ img_0001 .JPG"));
    EXPECT_EQ(ReadAll(tree.Path("p/ img_0001 .JPG")), "data");
    EXPECT_FALSE(Exists(file));
}

TEST(RenameFileTest, ATakenNameIsAFailureAndBothFilesStay)
{
    TempTree tree;
    const std::string file = tree.File("a.jpg", "a");
    tree.File("b.jpg", "b");
    tree.Folder("c.jpg");
    // A file, a folder or the file's own name all count as taken; nothing is replaced.
    EXPECT_EQ(RenameFile(Scanned(file), "b.jpg").status, FileStatus::NameTaken);
    EXPECT_EQ(RenameFile(Scanned(file), "c.jpg").status, FileStatus::NameTaken);
    EXPECT_EQ(RenameFile(Scanned(file), "a.jpg").status, FileStatus::NameTaken);
    EXPECT_EQ(ReadAll(file), "a");
    EXPECT_EQ(ReadAll(tree.Path("b.jpg")), "b");
}

TEST(RenameFileTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    TempTree tree;
    const std::string file = tree.File("in/a.jpg", "a");
    // The last name is three bytes with an embedded NUL, which a C path would cut short to "a".
    const std::vector<std::string> names = {"", ".", "..", "../a.jpg", "sub/a.jpg", "/tmp/a.jpg", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        EXPECT_EQ(RenameFile(Scanned(file), name).status, FileStatus::BadName) << name;
    }
    EXPECT_EQ(ReadAll(file), "a");
    // Nothing lands in the parent folder under any of the names.
    EXPECT_FALSE(Exists(tree.Path("a.jpg")));
}

TEST(RenameFileTest, AChangedOrLinkedFileIsNotRenamed)
{
    TempTree tree;
    const std::string file = tree.File("a.jpg", "a");
    const ScannedFile scanned = Scanned(file);
    tree.File("a.jpg", "changed");
    // The content is now 7 bytes against the scanned 1.
    EXPECT_EQ(RenameFile(scanned, "b.jpg").status, FileStatus::Changed);
    ASSERT_EQ(::symlink(file.c_str(), tree.Path("link.jpg").c_str()), 0);
    // The size 1 matches the link target's content, yet the link itself is not renamed.
    EXPECT_EQ(RenameFile({tree.Path("link.jpg"), 1, std::nullopt}, "b.jpg").status, FileStatus::Changed);
    EXPECT_FALSE(Exists(tree.Path("b.jpg")));
}

TEST(RenameFileTest, NewNameKeepsTheExtension)
{
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"photo.jpg", "new.png", "new.png.jpg"},
        {"a.b.jpg", "c", "c.jpg"},
        {"IMG_0001.JPG", " spaced ", " spaced .JPG"},
        {"noextension", "other", "other"},
    };
    // The old name's last extension is added to the typed text: "new.png" becomes "new.png.jpg",
    // "a.b.jpg" keeps only ".jpg", and a name without an extension leaves the typed text as it is.
    for (const auto& [name, typed, expected] : cases) EXPECT_EQ(RenamedFileName(name, typed), expected);
}

// --- Free names ----------------------------------------------------------------------------

TEST(UniqueFileNameTest, NumberedNames)
{
    const std::tuple<std::string, int, std::string> cases[] = {
        {"IMG_0001.JPG", 2, "IMG_0001(2).JPG"},
        {"a.b.jpg", 1, "a.b(1).jpg"},
        {"noextension", 10000, "noextension(10000)"},
        {".hidden.png", 3, ".hidden(3).png"},
    };
    // The number goes before the last extension; the leading dot of ".hidden.png" is not taken as
    // one, and 10000 is written without padding.
    for (const auto& [name, number, expected] : cases) EXPECT_EQ(NumberedFileName(name, number), expected);
}

TEST(UniqueFileNameTest, TakesTheFirstFreeNumberAndCountsFoldersAndLinks)
{
    TempTree tree;
    const std::string folder = tree.Folder("dest");
    // A name that is free is returned unchanged.
    EXPECT_EQ(MakeUniqueFileName(folder + "x.jpg"), folder + "x.jpg");
    tree.File("dest/x.jpg", "");
    tree.Folder("dest/x(1).jpg");
    // The link dangles, so it only counts as taken when existence is checked without following
    // links.
    ASSERT_EQ(::symlink("nowhere", (folder + "x(2).jpg").c_str()), 0);
    // The plain name, (1) as a folder and (2) as a link are all taken, so 3 is the first free
    // number.
    EXPECT_EQ(MakeUniqueFileName(folder + "x.jpg"), folder + "x(3).jpg");
}

TEST(UniqueFileNameTest, AllTenThousandTakenGivesTheEmptyText)
{
    TempTree tree;
    const std::string folder = tree.Folder("full");
    tree.File("full/f.jpg", "");
    // With the plain name and every number up to kMaxFileNumber taken, no free name is left.
    for (int number = 1; number <= kMaxFileNumber; ++number) tree.File("full/" + NumberedFileName("f.jpg", number), "");
    EXPECT_EQ(MakeUniqueFileName(folder + "f.jpg"), "");
}

// --- Batches -------------------------------------------------------------------------------

TEST(FileBatchTest, AFailedFileDoesNotStopTheOthersAndEachGetsItsOutcome)
{
    TempTree tree;
    const std::string a = tree.File("a.jpg", "a");
    const std::string locked = tree.File("locked.jpg", "l");
    const std::string c = tree.File("c.jpg", "c");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    testing::RecordingJobObserver observer;
    const auto outcomes =
        DeleteFilesPermanently({Scanned(a), Scanned(locked), {tree.Path("gone.jpg"), 1, 0}, Scanned(c)}, observer);

    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].status, FileStatus::Done);
    EXPECT_EQ(outcomes[1].status, FileStatus::ReadOnly);
    EXPECT_EQ(outcomes[2].status, FileStatus::Missing);
    EXPECT_EQ(outcomes[3].status, FileStatus::Done);
    EXPECT_TRUE(Exists(locked));
    // Every file is reported finished, in input order, even after failures.
    EXPECT_EQ(observer.finished, (std::vector<std::size_t>{0, 1, 2, 3}));
    // There is at least one yield for each of the four files.
    EXPECT_GE(observer.yields, 4);
    EXPECT_EQ(observer.progress.front(), 0.0);
    EXPECT_EQ(observer.progress.back(), 100.0);
    // Progress runs from 0 to 100 and never goes back.
    EXPECT_TRUE(std::is_sorted(observer.progress.begin(), observer.progress.end()));
}

TEST(FileBatchTest, AStopLeavesTheRestUntouchedAndCancelled)
{
    TempTree tree;
    std::vector<ScannedFile> files;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) files.push_back(Scanned(tree.File(name, "x")));
    testing::RecordingJobObserver observer;
    // The observer asks to stop after one file has finished.
    observer.stopAfterFiles = 1;
    const auto outcomes = DeleteFilesPermanently(files, observer);
    EXPECT_EQ(outcomes[0].status, FileStatus::Done);
    // Files not reached after the stop are reported Cancelled and stay on disk.
    EXPECT_EQ(outcomes[1].status, FileStatus::Cancelled);
    EXPECT_EQ(outcomes[2].status, FileStatus::Cancelled);
    EXPECT_TRUE(Exists(files[1].path));
    EXPECT_TRUE(Exists(files[2].path));
}

}  // namespace
}  // namespace tallowmere
