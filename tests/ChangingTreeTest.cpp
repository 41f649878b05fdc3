// Files and folders that change between the walk and the comparison, and a tree that another
// thread keeps changing while scans run: no group ever holds a file that was not, when it was
// read, a regular file of the size shown, nor two paths of one file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scan/DuplicateComparison.h"
#include "scan/FileCollection.h"
#include "scan/ScanOptions.h"
#include "support/ChangingObserver.h"
#include "support/RecordingObserver.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::ChangingObserver;
using testing::RecordingObserver;
using testing::TempTree;

// Every scan here matches *.jpg, descends into subfolders and runs with crash protection off. Only
// the accuracy and whether zero-byte files count vary between tests.
ScanParameters ScanOf(int accuracy, bool isSearchZeroByte = false)
{
    ScanParameters parameters;
    parameters.filePattern = "*.jpg";
    parameters.isCheckSubFolders = true;
    parameters.accuracy = accuracy;
    parameters.isSearchZeroByte = isSearchZeroByte;
    parameters.isCrashProtection = false;
    return parameters;
}

// A whole scan of the root: the walk, then the comparison.
std::vector<std::set<std::string>> Groups(const std::string& root, const ScanParameters& parameters,
                                          const std::function<void()>& beforeComparison = {})
{
    ChangingObserver observer;
    // The hook goes to the observer, which runs it after the walk has recorded the files and
    // before they are compared, so a test can change the tree in that gap.
    observer.beforeComparison = beforeComparison;
    ScanControl control;
    ScanClock clock;
    std::vector<FileEntry> files;
    std::vector<DuplicateEntry> duplicates;
    CollectFiles({FolderEntry{root, true}}, {}, parameters, control, observer, clock, files);
    FindDuplicates(files, parameters, control, observer, clock, duplicates);
    std::vector<std::set<std::string>> groups;
    // Group numbers are used as indices: entries in groups 0, 0 and 1 give two sets. An empty
    // result means no duplicates were found at all.
    for (const DuplicateEntry& e : duplicates) {
        if (e.group >= static_cast<int64_t>(groups.size())) groups.resize(e.group + 1);
        groups[e.group].insert(e.path);
    }
    return groups;
}

using Groupings = std::vector<std::set<std::string>>;

// There is no O_CREAT, so the file must already exist. A failed ASSERT here returns only from this
// helper, though the failure is still recorded.
void Append(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Replaces a path with a character device that reads like /dev/zero; false where devices cannot be made.
bool MakeZeroDevice(const std::string& path)
{
    ::unlink(path.c_str());
    // Fails where the process may not make devices. Callers then skip the test or fall back to
    // another change.
    return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
}

// --- Changes between the walk and the comparison ----------------------------------------------

class ChangedAfterTheWalk : public ::testing::TestWithParam<int> {};

TEST_P(ChangedAfterTheWalk, AFileThatGrewIsNotGroupedWithItsFormerTwin)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(1000, 21);
    const std::string a = tree.File("a.jpg", x);
    const std::string b = tree.File("b.jpg", x);
    // This first scan, with no change, proves the pair is found at all, so the later empty result
    // comes from the change.
    ASSERT_EQ(Groups(tree.Root(), ScanOf(GetParam())), (Groupings{{a, b}}));

    // After the walk has recorded b as 1000 bytes, b grows to 1500. Its first 1000 bytes still
    // match a, but it must not be grouped.
    EXPECT_EQ(Groups(tree.Root(), ScanOf(GetParam()), [&] { Append(b, TempTree::Bytes(500, 22)); }), Groupings{});
}

TEST_P(ChangedAfterTheWalk, AFileReplacedByADeviceIsNotGroupedWithZeros)
{
    const TempTree tree;
    const std::string zeros(1000, '\0');
    const std::string a = tree.File("a.jpg", zeros);
    const std::string b = tree.File("b.jpg", zeros);
    const std::string probe = tree.Path("probe");
    // The probe checks up front whether devices can be made, so a missing privilege skips the test
    // instead of failing it.
    if (!MakeZeroDevice(probe)) GTEST_SKIP() << "devices cannot be made here: " << std::strerror(errno);

    bool isDevice = false;
    // isDevice is checked afterwards so that an empty result cannot come from the replacement
    // silently failing.
    EXPECT_EQ(Groups(tree.Root(), ScanOf(GetParam()), [&] { isDevice = MakeZeroDevice(b); }), Groupings{});
    EXPECT_TRUE(isDevice);
}

TEST_P(ChangedAfterTheWalk, AFolderReplacedByALinkToItsSiblingIsNotReadThrough)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(1000, 23);
    const std::string ax = tree.File("a/x.jpg", x);
    tree.File("b/x.jpg", x);
    const auto toSibling = [&] {
        std::filesystem::remove_all(tree.Path("b"));
        // The link target is relative, so b/x.jpg now leads to a/x.jpg itself.
        ASSERT_EQ(::symlink("a", tree.Path("b").c_str()), 0);
    };
    EXPECT_EQ(Groups(tree.Root(), ScanOf(GetParam()), toSibling), Groupings{});
}

TEST_P(ChangedAfterTheWalk, AFolderReplacedByALinkToACopyElsewhereIsNotReadThrough)
{
    // The copy is a real, separate file: only refusing the link keeps b/x.jpg out.
    const TempTree tree;
    const TempTree outside;
    const std::string x = TempTree::Bytes(1000, 24);
    tree.File("a/x.jpg", x);
    // At walk time b/x.jpg has other bytes. After the swap its path leads to the outside copy,
    // which equals a/x.jpg.
    tree.File("b/x.jpg", TempTree::Bytes(1000, 25));
    outside.File("b/x.jpg", x);
    const auto toOutside = [&] {
        std::filesystem::remove_all(tree.Path("b"));
        ASSERT_EQ(::symlink(outside.Path("b").c_str(), tree.Path("b").c_str()), 0);
    };
    EXPECT_EQ(Groups(tree.Root(), ScanOf(GetParam()), toOutside), Groupings{});
}

// Each test above runs once per accuracy, named Low or High.
INSTANTIATE_TEST_SUITE_P(Accuracy, ChangedAfterTheWalk, ::testing::Values(kAccuracyLow, kAccuracyHigh),
                         [](const auto& info) { return info.param == kAccuracyLow ? "Low" : "High"; });

TEST(ChangedAfterTheWalkTest, EmptyFilesReachedTwiceOrReplacedAreNotGrouped)
{
    const TempTree tree;
    const std::string ae = tree.File("a/e.jpg", "");
    tree.File("b/e.jpg", "");
    const std::string c = tree.File("c.jpg", "");
    const std::string d = tree.File("d.jpg", "");
    // All four empty files form one group.
    ASSERT_EQ(Groups(tree.Root(), ScanOf(kAccuracyLow, true)).size(), 1U);

    const auto change = [&] {
        std::filesystem::remove_all(tree.Path("b"));
        ASSERT_EQ(::symlink("a", tree.Path("b").c_str()), 0);
        ASSERT_EQ(::unlink(d.c_str()), 0);
        ASSERT_EQ(::symlink(c.c_str(), d.c_str()), 0);
    };
    const Groupings groups = Groups(tree.Root(), ScanOf(kAccuracyLow, true), change);
    // b/e.jpg now reaches a/e.jpg through a link, and d.jpg is a link to c.jpg. Both are refused,
    // so only the two real files stay grouped.
    EXPECT_EQ(groups, (Groupings{{ae, c}}));
}

TEST(ChangedAfterTheWalkTest, TwoNamesOfOneFileAreNeverDuplicates)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(3000, 26);
    const std::string a = tree.File("a.jpg", x);
    const std::string h = tree.Path("h.jpg");
    ASSERT_EQ(::link(a.c_str(), h.c_str()), 0);
    const std::string c = tree.File("c.jpg", x);
    for (const int accuracy : {kAccuracyLow, kAccuracyHigh}) {
        const Groupings groups = Groups(tree.Root(), ScanOf(accuracy));
        // The hard link h.jpg and a.jpg are one file, so the group holds c.jpg and only one of the
        // two names.
        ASSERT_EQ(groups.size(), 1U);
        EXPECT_EQ(groups[0].size(), 2U) << "a.jpg and h.jpg are one file";
        EXPECT_TRUE(groups[0].count(c));
    }
    // Compared directly, two names of one file are not equal either.
    EXPECT_FALSE(FilesEqual(FileEntry{a, x.size()}, FileEntry{h, x.size()}, kAccuracyLow, false));
}

// --- What the walk records --------------------------------------------------------------------

TEST(CollectedFileTest, KeepsTheModificationTimeIdentityAndRootOfEachFile)
{
    const TempTree tree;
    const std::string a = tree.File("root/sub/a.jpg", "abc");
    // UTIME_OMIT leaves the access time alone; only the modification time is set.
    const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    ChangingObserver observer;
    ScanControl control;
    ScanClock clock;
    std::vector<FileEntry> files;
    const std::string root = tree.Path("root");  // named without the final '/'
    CollectFiles({FolderEntry{root, true}}, {}, ScanOf(kAccuracyLow), control, observer, clock, files);
    ASSERT_EQ(files.size(), 1U);
    // Seconds and nanoseconds combine into nanoseconds: 1234567890 × 10⁹ + 987654321.
    EXPECT_EQ(files[0].modifiedNs, 1234567890LL * 1'000'000'000 + 987654321);
    // rootLength counts the '/' the walk adds after the root.
    EXPECT_EQ(files[0].rootLength, root.size() + 1);
    EXPECT_EQ(files[0].path.substr(0, files[0].rootLength), root + "/");
    struct stat info {};
    ASSERT_EQ(::stat(a.c_str(), &info), 0);
    EXPECT_EQ(files[0].identity, (FileIdentity{info.st_dev, info.st_ino, true}));
}

TEST(CollectedFileTest, ARootNamedThroughALinkIsSearchedBelowItWithoutLinks)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(500, 27);
    tree.File("real/a.jpg", x);
    tree.File("real/sub/b.jpg", x);
    tree.File("other/c.jpg", x);
    ASSERT_EQ(::symlink(tree.Path("real").c_str(), tree.Path("named").c_str()), 0);
    ASSERT_EQ(::symlink(tree.Path("other").c_str(), tree.Path("real/sub/linked").c_str()), 0);
    const std::string named = tree.Path("named") + "/";
    // The link named as the root is followed, and paths keep its name. The link real/sub/linked
    // below it is not followed, so c.jpg stays out.
    EXPECT_EQ(Groups(named, ScanOf(kAccuracyLow)), (Groupings{{named + "a.jpg", named + "sub/b.jpg"}}));
}

// --- A tree that keeps changing while scans run -----------------------------------------------

std::string Inverted(std::string bytes)
{
    // Flipping every bit keeps the length but changes every byte, so a victim never matches its
    // twin.
    for (char& c : bytes) c = static_cast<char>(~c);
    return bytes;
}

// Writes a new file and puts it in place at once, so that every file a scan can see is whole.
void PutFile(const std::string& path, const std::string& content)
{
    // The file is written aside and renamed over the path. Write and rename failures are ignored
    // because the churn only needs to keep going.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {}
    ::close(fd);
    ::rename(temporary.c_str(), path.c_str());
}

void PutLink(const std::string& path, const std::string& target, bool isHard)
{
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    // Making the link aside and renaming it switches the path in one step.
    const int made = isHard ? ::link(target.c_str(), temporary.c_str()) : ::symlink(target.c_str(), temporary.c_str());
    if (made == 0) ::rename(temporary.c_str(), path.c_str());
}

// Each victim has a twin that it only ever resembles in a way the comparison must refuse: the
// twin's bytes in a larger file, a link or a hard link to the twin, a device reading zeros, a
// folder reached through a link. Its own contents always differ from every other file. So the
// only true group is the pair of files that never change.
class ChurningTree {
public:
    explicit ChurningTree(const TempTree& tree) : tree_(tree)
    {
        // Only this pair shares both size and bytes. Every other pair has its own size, from 1001
        // to 1007 bytes, so files of different pairs never share a size.
        stable_ = {tree.File("stable/s1.jpg", TempTree::Bytes(1200, 30)), tree.File("stable/s2.jpg", TempTree::Bytes(1200, 30))};
        grown_ = TempTree::Bytes(1001, 31);
        tree.File("grow/t.jpg", grown_);
        tree.File("grow/v.jpg", Inverted(grown_));
        // grown_ is now 1500 bytes, starting with the twin's 1001.
        grown_ += TempTree::Bytes(499, 32);
        tree.File("dev/z.jpg", std::string(1002, '\0'));
        tree.File("dev/v.jpg", std::string(1002, '\1'));
        // Without devices, the dangerous state of dev/v.jpg is a FIFO instead.
        hasDevices_ = MakeZeroDevice(tree.Path("dev/probe"));
        linked_ = TempTree::Bytes(1003, 33);
        tree.File("link/t.jpg", linked_);
        tree.File("link/v.jpg", Inverted(linked_));
        hard_ = TempTree::Bytes(1004, 34);
        tree.File("hard/t.jpg", hard_);
        tree.File("hard/v.jpg", Inverted(hard_));
        folder_ = TempTree::Bytes(1005, 35);
        tree.File("folders/a/x.jpg", folder_);
        tree.File("folders/b/x.jpg", Inverted(folder_));
        inPlace_ = TempTree::Bytes(1006, 36);
        tree.File("inplace/t.jpg", inPlace_);
        tree.File("inplace/v.jpg", Inverted(inPlace_));
        tree.File("kind/t.jpg", TempTree::Bytes(1007, 37));
        tree.File("kind/v.jpg", TempTree::Bytes(1007, 38));
    }

    std::set<std::string> Stable() const { return stable_; }

    // One change to each victim, between its harmless state and its dangerous one.
    void Step(int iteration)
    {
        // Odd iterations make the dangerous state and even ones restore the harmless one.
        const bool isDangerous = iteration % 2 == 1;
        const std::string& root = tree_.Root();
        PutFile(root + "grow/v.jpg", isDangerous ? grown_ : Inverted(grown_.substr(0, 1001)));
        if (isDangerous && hasDevices_) {
            MakeZeroDevice(root + "dev/v.jpg");
        } else if (isDangerous) {
            ::unlink((root + "dev/v.jpg").c_str());
            ::mkfifo((root + "dev/v.jpg").c_str(), 0644);
        } else {
            PutFile(root + "dev/v.jpg", std::string(1002, '\1'));
        }
        if (isDangerous) {
            PutLink(root + "link/v.jpg", "t.jpg", false);
            PutLink(root + "hard/v.jpg", root + "hard/t.jpg", true);
        } else {
            PutFile(root + "link/v.jpg", Inverted(linked_));
            PutFile(root + "hard/v.jpg", Inverted(hard_));
        }
        std::error_code ignored;
        // folders/b is rebuilt on every step, either as a link to its sibling or as a real folder
        // with inverted bytes.
        std::filesystem::remove_all(root + "folders/b", ignored);
        if (isDangerous) {
            ::symlink("a", (root + "folders/b").c_str());
        } else {
            ::mkdir((root + "folders/b").c_str(), 0755);
            PutFile(root + "folders/b/x.jpg", Inverted(folder_));
        }
        // Grows and shrinks in place; its bytes never match its twin's.
        if (::truncate((root + "inplace/v.jpg").c_str(), isDangerous ? 1500 : 1006) != 0) {}
        // In the dangerous state, a folder stands where the file was.
        std::filesystem::remove_all(root + "kind/v.jpg", ignored);
        if (isDangerous) {
            ::mkdir((root + "kind/v.jpg").c_str(), 0755);
        } else {
            PutFile(root + "kind/v.jpg", TempTree::Bytes(1007, 38));
        }
    }

private:
    const TempTree& tree_;
    std::set<std::string> stable_;
    std::string grown_;
    std::string linked_;
    std::string hard_;
    std::string folder_;
    std::string inPlace_;
    bool hasDevices_ = false;
};

TEST(ChurningTreeTest, ScansOfAChangingTreeFindOnlyTheTrueGroup)
{
    const TempTree tree;
    ChurningTree churning(tree);
    // Before any churn, only the stable pair is found.
    ASSERT_EQ(Groups(tree.Root(), ScanOf(kAccuracyLow)), (Groupings{churning.Stable()}));

    constexpr int kChanges = 1500;
    std::atomic<bool> isChanging{true};
    std::thread changer([&] {
        for (int k = 0; k < kChanges; ++k) churning.Step(k);
        // The final Step(0) leaves every victim harmless before the loop may stop.
        churning.Step(0);
        isChanging = false;
    });
    int scans = 0;
    int wrong = 0;
    // Scanning goes on while the tree changes and until at least 20 scans are done, alternating
    // low and high accuracy.
    while (isChanging || scans < 20) {
        const int accuracy = scans % 2 == 0 ? kAccuracyLow : kAccuracyHigh;
        const Groupings groups = Groups(tree.Root(), ScanOf(accuracy));
        // Only the first five wrong scans are reported, but every wrong scan is counted.
        if (groups != Groupings{churning.Stable()} && wrong++ < 5) {
            std::string shown;
            for (const auto& group : groups) {
                // Paths are shown relative to the root, which ends in '/'.
                for (const auto& path : group) shown += " " + path.substr(tree.Root().size());
                shown += " |";
            }
            ADD_FAILURE() << "scan " << scans << " found:" << shown;
        }
        ++scans;
    }
    // The changer thread must be joined before tree and churning go out of scope.
    changer.join();
    EXPECT_EQ(wrong, 0) << "of " << scans << " scans";
}

}  // namespace
}  // namespace tallowmere
