/*
 * Checks CollectFiles, the walk that turns root folders into the list of files to compare. It
 * covers the breadth-first order across roots, exclusions, the hidden and read-only switches,
 * links and special files, folders that vanish or fail to list, and names with any bytes. It also
 * covers counts and depths beyond 16-bit and PATH_MAX limits, running short of file descriptors,
 * the result limit, name patterns, the stop prompt and yielding. The Walk helper holds the
 * control, observer, clock and file list that one call fills in. Several tests pass the collected
 * files on to FindDuplicates to show that no file was listed twice and that odd names still group.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scan/DuplicateComparison.h"
#include "scan/FileCollection.h"
#include "support/FolderChain.h"
#include "support/FreeDescriptors.h"
#include "support/RecordingObserver.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::FolderChain;
using testing::FreeDescriptors;
using testing::RecordingObserver;
using testing::TempTree;

// maxResults 0 means no limit: the ResultLimit case with 0 collects all 11 files.
ScanParameters Parameters(const std::string& pattern = "*.jpg", bool isCheckSubFolders = true)
{
    ScanParameters parameters;
    parameters.filePattern = pattern;
    parameters.isCheckSubFolders = isCheckSubFolders;
    parameters.maxResults = 0;
    return parameters;
}

// Every path becomes an active entry, used both for roots and for exclusions.
std::vector<FolderEntry> Folders(const std::vector<std::string>& paths)
{
    std::vector<FolderEntry> folders;
    for (const std::string& path : paths) folders.push_back(FolderEntry{path, true});
    return folders;
}

// A fresh Walk per check keeps files and observer records from one run out of the next.
struct Walk {
    std::vector<FileEntry> files;
    RecordingObserver observer;
    ScanControl control;
    ScanClock clock;

    // readEntry defaults to the real ReadFolderEntry; tests swap in readers that fail, delay or
    // hold a listing.
    void Run(const std::vector<std::string>& roots, const ScanParameters& parameters,
             const std::vector<FolderEntry>& excluded = {}, const FolderEntryReader& readEntry = ReadFolderEntry)
    {
        CollectFiles(Folders(roots), excluded, parameters, control, observer, clock, files, readEntry);
    }

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const FileEntry& f : files) paths.push_back(f.path);
        return paths;
    }
    // For tests where only membership counts, not the order of the walk.
    std::set<std::string> PathSet() const
    {
        const std::vector<std::string> paths = Paths();
        return {paths.begin(), paths.end()};
    }
};

// --- Order and shape of the walk ------------------------------------------------------------

TEST(CollectFilesTest, WalksBreadthFirstAcrossRoots)
{
    const TempTree tree;
    const std::string r1 = tree.Folder("r1");
    const std::string r2 = tree.Folder("r2");
    tree.File("r1/a.jpg", "1");
    tree.File("r1/x/b.jpg", "22");
    tree.File("r1/x/y/c.jpg", "333");
    // File sizes of 1 to 5 bytes tell the files apart by size as well as by name.
    tree.File("r2/d.jpg", "4444");
    tree.File("r2/x/e.jpg", "55555");

    Walk walk;
    walk.Run({r1, r2}, Parameters());
    // The walk goes level by level: both roots first, then their x/ sub-folders in root order,
    // then r1/x/y/. Folder paths end in '/'.
    EXPECT_EQ(walk.observer.folders, (std::vector<std::string>{r1, r2, r1 + "x/", r2 + "x/", r1 + "x/y/"}));
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{r1 + "a.jpg", r2 + "d.jpg", r1 + "x/b.jpg", r2 + "x/e.jpg",
                                                      r1 + "x/y/c.jpg"}));
    // files[4] is r1/x/y/c.jpg, whose content "333" is 3 bytes.
    EXPECT_EQ(walk.files[4].size, 3U);
    // The running total is reported after each file, so it ends at the file count.
    EXPECT_EQ(walk.observer.collected, (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST(CollectFilesTest, KeepsTheLetterCaseOfFoldersAndNames)
{
    const TempTree tree;
    tree.File("Photos/Summer/IMG_0012.JPG", "x");
    Walk walk;
    walk.Run({tree.Path("Photos") + "/"}, Parameters("*.jpg"));
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{tree.Path("Photos/Summer/IMG_0012.JPG")}));
}

TEST(CollectFilesTest, AFolderWithoutMatchingFilesStillHasItsSubFoldersWalked)
{
    const TempTree tree;
    tree.File("r/readme.txt", "x");
    tree.File("r/s/t/deep.jpg", "x");
    Walk walk;
    walk.Run({tree.Folder("r")}, Parameters());
    // A folder with no matching file is still searched for sub-folders: deep.jpg is found two
    // levels below readme.txt.
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{tree.Path("r/s/t/deep.jpg")}));
}

TEST(CollectFilesTest, WithoutSubFoldersOnlyTheRootsAreListed)
{
    const TempTree tree;
    tree.File("r/a.jpg", "x");
    tree.File("r/s/b.jpg", "x");
    Walk walk;
    walk.Run({tree.Folder("r")}, Parameters("*.jpg", false));
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{tree.Path("r/a.jpg")}));
    // Only the root is entered; the sub-folder s is never opened.
    EXPECT_EQ(walk.observer.folders.size(), 1U);
}

TEST(CollectFilesTest, AnExcludedRootIsNotSearchedWithOrWithoutSubFolders)
{
    const TempTree tree;
    tree.File("r/a.jpg", "x");
    tree.File("q/b.jpg", "x");
    for (const bool isCheckSubFolders : {true, false}) {
        Walk walk;
        // Root r is excluded in both modes, so it is not even entered, and only q shows in the
        // folders list.
        walk.Run({tree.Folder("q"), tree.Folder("r")}, Parameters("*.jpg", isCheckSubFolders), Folders({tree.Folder("r")}));
        EXPECT_EQ(walk.Paths(), (std::vector<std::string>{tree.Path("q/b.jpg")}));
        EXPECT_EQ(walk.observer.folders, (std::vector<std::string>{tree.Folder("q")}));
    }
}

// --- Exclusions -----------------------------------------------------------------------------

struct ExclusionCase {
    const char* name;
    std::vector<std::string> excluded;  // relative to the tree, ending with '/'
    bool isActive;
    std::set<std::string> expected;     // relative paths of collected files
};

void PrintTo(const ExclusionCase& c, std::ostream* os) { *os << c.name; }

class Exclusions : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(Exclusions, AreExactAndCaseSensitive)
{
    const ExclusionCase c = GetParam();
    const TempTree tree;
    // Old, Older and old differ only by a suffix or letter case, to show that exclusion matches
    // whole folder names with exact case.
    for (const char* name : {"x/e.jpg", "x/Old/a.jpg", "x/Old/deep/b.jpg", "x/Older/c.jpg", "x/old/d.jpg"}) tree.File(name, "z");
    std::vector<FolderEntry> excluded;
    // Excluded paths are the tree root plus a relative path; the empty one stands for the tree
    // root itself, the folder above the walked root x/.
    for (const std::string& e : c.excluded) excluded.push_back(FolderEntry{tree.Root() + e, c.isActive});
    Walk walk;
    walk.Run({tree.Root() + "x/"}, Parameters(), excluded);
    std::set<std::string> expected;
    for (const std::string& e : c.expected) expected.insert(tree.Root() + e);
    EXPECT_EQ(walk.PathSet(), expected);
}

// x/Old/ ends in '/', so it leaves x/Older/ in, and x/Ol/ matches no folder at all. Excluding x/
// or the tree root above it leaves nothing to find, unless the exclusion is inactive.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exclusions,
    ::testing::Values(
        ExclusionCase{"OldAndBelow", {"x/Old/"}, true, {"x/e.jpg", "x/Older/c.jpg", "x/old/d.jpg"}},
        ExclusionCase{"OtherCase", {"x/old/"}, true, {"x/e.jpg", "x/Old/a.jpg", "x/Old/deep/b.jpg", "x/Older/c.jpg"}},
        ExclusionCase{"OnlyBelow", {"x/Old/deep/"}, true, {"x/e.jpg", "x/Old/a.jpg", "x/Older/c.jpg", "x/old/d.jpg"}},
        ExclusionCase{"PartOfAName", {"x/Ol/"}, true,
                      {"x/e.jpg", "x/Old/a.jpg", "x/Old/deep/b.jpg", "x/Older/c.jpg", "x/old/d.jpg"}},
        ExclusionCase{"Inactive", {"x/Old/"}, false,
                      {"x/e.jpg", "x/Old/a.jpg", "x/Old/deep/b.jpg", "x/Older/c.jpg", "x/old/d.jpg"}},
        ExclusionCase{"TheRootItself", {"x/"}, true, {}},
        ExclusionCase{"AboveTheRoot", {""}, true, {}},
        ExclusionCase{"AnInactiveRootExclusion", {"x/"}, false,
                      {"x/e.jpg", "x/Old/a.jpg", "x/Old/deep/b.jpg", "x/Older/c.jpg", "x/old/d.jpg"}},
        ExclusionCase{"Two", {"x/Older/", "x/old/"}, true, {"x/e.jpg", "x/Old/a.jpg", "x/Old/deep/b.jpg"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Attribute switches ---------------------------------------------------------------------

TEST(CollectFilesTest, HiddenFilesAndFoldersOnlyWhenAsked)
{
    const TempTree tree;
    // A leading dot makes a name hidden, and a hidden folder hides all below it, so .hid/sub/b.jpg
    // is found only when hidden files are searched.
    for (const char* name : {"v.jpg", ".h.jpg", ".hid/a.jpg", ".hid/sub/b.jpg", "vis/.c.jpg", "vis/d.jpg"}) tree.File(name, "z");
    for (const bool isSearchHidden : {false, true}) {
        ScanParameters parameters = Parameters();
        parameters.isSearchHidden = isSearchHidden;
        Walk walk;
        walk.Run({tree.Root()}, parameters);
        std::set<std::string> expected{tree.Path("v.jpg"), tree.Path("vis/d.jpg")};
        if (isSearchHidden) {
            for (const char* name : {".h.jpg", ".hid/a.jpg", ".hid/sub/b.jpg", "vis/.c.jpg"}) expected.insert(tree.Path(name));
        }
        EXPECT_EQ(walk.PathSet(), expected) << "isSearchHidden " << isSearchHidden;
    }
}

TEST(CollectFilesTest, ReadOnlyFilesOnlyWhenAsked)
{
    const TempTree tree;
    const std::string ro = tree.File("ro.jpg", "z");
    const std::string rw = tree.File("rw.jpg", "z");
    const std::string groupWritable = tree.File("gw.jpg", "z");
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    // Read-only here depends only on the owner's write bit: 0464 gives the group write access but
    // still counts as read-only.
    ASSERT_EQ(::chmod(groupWritable.c_str(), 0464), 0);  // owner-write clear: read-only too
    for (const bool isSearchReadOnly : {false, true}) {
        ScanParameters parameters = Parameters();
        parameters.isSearchReadOnly = isSearchReadOnly;
        Walk walk;
        walk.Run({tree.Root()}, parameters);
        const std::set<std::string> expected =
            isSearchReadOnly ? std::set<std::string>{ro, rw, groupWritable} : std::set<std::string>{rw};
        EXPECT_EQ(walk.PathSet(), expected) << "isSearchReadOnly " << isSearchReadOnly;
    }
}

// --- Links, special files, awkward roots ----------------------------------------------------

TEST(CollectFilesTest, LinksAreNeitherCollectedNorFollowed)
{
    ::alarm(120);  // a walk that follows the loop would never end
    const TempTree tree;
    const std::string real = tree.File("r/real.jpg", "z");
    const std::string inner = tree.File("r/sub/s.jpg", "z");
    tree.File("elsewhere/far.jpg", "z");
    ASSERT_EQ(::symlink(real.c_str(), tree.Path("r/link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(tree.Path("r/sub").c_str(), tree.Path("r/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink(tree.Path("elsewhere").c_str(), tree.Path("r/away").c_str()), 0);
    // ".." inside r/sub points back to r, a loop a walk following links would never leave.
    ASSERT_EQ(::symlink("..", tree.Path("r/sub/loop").c_str()), 0);
    ASSERT_EQ(::symlink(tree.Path("r/gone.jpg").c_str(), tree.Path("r/dangling.jpg").c_str()), 0);

    Walk walk;
    walk.Run({tree.Path("r") + "/"}, Parameters());
    // Only the two real files are found. The links to a file, to folders and to a missing file are
    // all skipped, and neither linked folder is entered.
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{real, inner}));
    EXPECT_EQ(walk.observer.folders, (std::vector<std::string>{tree.Path("r") + "/", tree.Path("r/sub") + "/"}));
    ::alarm(0);
}

TEST(CollectFilesTest, TheSameFolderListedTwiceIsWalkedOnce)
{
    const TempTree tree;
    const std::string a = tree.Folder("t/a");
    tree.File("t/a/p.jpg", TempTree::Bytes(100, 1));
    tree.File("t/a/s/q.jpg", TempTree::Bytes(100, 2));
    ASSERT_EQ(::symlink(tree.Path("t/a").c_str(), tree.Path("t/l").c_str()), 0);
    // The same folder a, spelled with a doubled slash.
    const std::string doubled = tree.Root() + "t//a/";
    // Each pair names folder a twice: repeated, with a doubled slash, through a link, or as a root
    // next to its parent or its own sub-folder. Every pair must still give exactly p.jpg and
    // q.jpg.
    const std::vector<std::vector<std::string>> rootLists{
        {a, a}, {a, doubled}, {doubled, a}, {a, tree.Path("t/l") + "/"}, {tree.Path("t/l") + "/", a},
        {tree.Root() + "t/", a}, {a + "s/", a}};
    for (const auto& roots : rootLists) {
        Walk walk;
        walk.Run(roots, Parameters());
        EXPECT_EQ(walk.files.size(), 2U) << roots[0] << " and " << roots[1];
        std::vector<DuplicateEntry> duplicates;
        ScanParameters parameters = Parameters();
        parameters.accuracy = 50;
        // p.jpg and q.jpg differ, so any group found here could only pair a file with itself under
        // a second spelling.
        FindDuplicates(walk.files, parameters, walk.control, walk.observer, walk.clock, duplicates);
        EXPECT_TRUE(duplicates.empty()) << roots[0] << " and " << roots[1];
    }
}

TEST(CollectFilesTest, RootsThatAreFilesOrMissingContributeNothing)
{
    const TempTree tree;
    const std::string file = tree.File("f.jpg", "z");
    const std::string good = tree.File("good/g.jpg", "z");
    Walk walk;
    // A file given as a root, with or without a trailing slash, and a missing root add nothing,
    // and they do not stop the good root from being walked.
    walk.Run({file + "/", tree.Root() + "missing/", tree.Path("good") + "/", file}, Parameters());
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{good}));
}

// Folders are listed a little ahead of the walk, so the files of a folder that vanishes just
// before its turn may still be listed; a folder queued after it vanished gives nothing, and the
// walk goes on with the rest.
TEST(CollectFilesTest, AFolderThatVanishesBeforeItsTurnContributesNothing)
{
    const TempTree tree;
    const std::string a = tree.File("r/s1/a.jpg", "z");
    tree.File("r/s2/b.jpg", "z");
    const std::string c = tree.File("r/s2/deeper/c.jpg", "z");
    const std::string d = tree.File("r/s3/d.jpg", "z");
    // The observer deletes s2 once s1 is entered; s1 comes before s2 in the breadth-first order.
    struct RemovingObserver : RecordingObserver {
        std::string when;
        std::string remove;
        void OnFolderEntered(const std::string& folder) override
        {
            RecordingObserver::OnFolderEntered(folder);
            if (folder == when) std::filesystem::remove_all(remove);
        }
    };
    RemovingObserver observer;
    observer.when = tree.Path("r/s1") + "/";
    observer.remove = tree.Path("r/s2");
    std::vector<FileEntry> files;
    ScanControl control;
    ScanClock clock;
    CollectFiles(Folders({tree.Path("r") + "/"}), {}, Parameters(), control, observer, clock, files);
    std::vector<std::string> paths;
    for (const FileEntry& file : files) paths.push_back(file.path);
    EXPECT_NE(std::find(paths.begin(), paths.end(), a), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), d), paths.end());
    // c.jpg lies in s2/deeper, which can only be reached through the deleted s2, so it is never
    // found. The vanished folder is not reported as a failed listing either.
    EXPECT_EQ(std::find(paths.begin(), paths.end(), c), paths.end());
    EXPECT_TRUE(observer.listingFailed.empty());
}

TEST(CollectFilesTest, FifosAndSocketsAreNeverCollected)
{
    ::alarm(120);
    const TempTree tree;
    const std::string regular = tree.File("r.jpg", "z");
    ASSERT_EQ(::mkfifo(tree.Path("p.jpg").c_str(), 0644), 0);
    // A socket bound to a path leaves a socket file named s.jpg in the tree; the path must fit in
    // sun_path with its terminating zero.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = tree.Path("s.jpg");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    Walk walk;
    walk.Run({tree.Root()}, Parameters());
    ::close(sock);
    // Only the regular file is found; the FIFO and the socket are passed over even though their
    // names match the pattern.
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{regular}));
    ::alarm(0);
}

// A reader whose listing of one folder fails after the entries it has given (as an I/O error
// half-way through a folder would): the folder gives no files, its sub-folders are still walked.
TEST(CollectFilesTest, ListingFailureIsReported)
{
    const TempTree tree;
    tree.File("r/a.jpg", "z");
    tree.File("r/bad/b.jpg", "z");
    tree.File("r/bad/c.jpg", "z");
    tree.File("r/bad/sub/d.jpg", "z");
    const std::string bad = tree.Path("r/bad") + "/";
    // The end of bad's listing is made to look like a read error by setting errno to EIO when
    // readdir returns no more entries.
    const FolderEntryReader failingInBad = [&bad](DIR* dir, const std::string& folder) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr && folder == bad) errno = EIO;
        return entry;
    };
    Walk walk;
    walk.Run({tree.Path("r") + "/"}, Parameters(), {}, failingInBad);
    EXPECT_EQ(walk.observer.listingFailed, (std::vector<std::string>{bad}));
    // b.jpg and c.jpg were listed before the error but are dropped with the whole folder, while
    // bad/sub is still walked.
    EXPECT_EQ(walk.PathSet(), (std::set<std::string>{tree.Path("r/a.jpg"), tree.Path("r/bad/sub/d.jpg")}));
}

// --- Names ----------------------------------------------------------------------------------

TEST(CollectFilesTest, AwkwardNamesKeepTheirExactBytesAndCompareCorrectly)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(300, 3);
    const std::string y = TempTree::Bytes(300, 4);
    // The twins share content x but carry a space, quotes, a newline and bytes that are not valid
    // UTF-8, in names and in a folder name.
    const std::vector<std::string> twins{tree.File("with space.jpg", x), tree.File("quote\"'.jpg", x),
                                         tree.File("new\nline.jpg", x), tree.File("bad\xff\xfe.jpg", x),
                                         tree.File("sub dir/bad\xc3(.jpg", x), tree.File("d\xff\nx/'q\".jpg", x)};
    // other differs from one twin in a single name byte and in its content, so it must stay out of
    // the group.
    const std::string other = tree.File("bad\xff\xfd.jpg", y);

    Walk walk;
    walk.Run({tree.Root()}, Parameters());
    std::set<std::string> expected(twins.begin(), twins.end());
    expected.insert(other);
    EXPECT_EQ(walk.PathSet(), expected);

    std::vector<DuplicateEntry> duplicates;
    ScanParameters parameters = Parameters();
    parameters.accuracy = 30000;
    FindDuplicates(walk.files, parameters, walk.control, walk.observer, walk.clock, duplicates);
    std::set<std::string> grouped;
    for (const DuplicateEntry& e : duplicates) {
        // All six twins land in group 0 under their exact paths, and other joins no group.
        EXPECT_EQ(e.group, 0);
        grouped.insert(e.path);
    }
    EXPECT_EQ(grouped, std::set<std::string>(twins.begin(), twins.end()));
}

// More than 32767 files in one folder and more than 32767 queued folders: nothing is cut off.
TEST(CollectFilesTest, HasNoSixteenBitLimits)
{
    // tmpfs keeps the large fixture cheap to make and to remove.
    if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "needs a writable /dev/shm";
    // TMPDIR points at /dev/shm only while the TempTree is made, then is restored or unset as it
    // was before.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
    ::setenv("TMPDIR", "/dev/shm", 1);
    const TempTree tree;
    if (oldTmp != nullptr) {
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    // 33000 is above 32767, the largest signed 16-bit value, both for files in one folder and for
    // queued sub-folders.
    constexpr int kCount = 33000;
    for (int k = 0; k < kCount; ++k) {
        const std::string name = tree.Path("f" + std::to_string(k) + ".jpg");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
        // Each k makes an empty file f<k>.jpg and an empty folder d<k>; if the tmpfs cannot hold
        // them, the test is skipped.
        if (fd < 0 || ::mkdir(tree.Path("d" + std::to_string(k)).c_str(), 0755) != 0) {
            if (fd >= 0) ::close(fd);
            GTEST_SKIP() << "/dev/shm cannot hold the fixture: " << std::strerror(errno);
        }
        ::close(fd);
    }
    const std::string last = tree.File("zz/last.jpg", "z");
    Walk walk;
    walk.Run({tree.Root()}, Parameters());
    EXPECT_EQ(walk.files.size(), static_cast<std::size_t>(kCount) + 1);
    // last.jpg is the only file below the root, so it comes after all 33000 root files.
    EXPECT_EQ(walk.files.back().path, last);
    // 33002 folders are entered: the root, d0 to d32999 and zz.
    EXPECT_EQ(walk.observer.folders.size(), static_cast<std::size_t>(kCount) + 2);
}

TEST(CollectFilesTest, FindsFilesBelowPathsLongerThanPathMax)
{
    const TempTree tree;
    // Twenty levels of 250-byte names make paths of over 5000 bytes, past the 4096 of PATH_MAX on
    // Linux.
    const FolderChain chain(tree.Root(), 20, 250, {"a.jpg", "b.jpg"}, "same!");
    ASSERT_TRUE(chain.IsMade());

    Walk walk;
    walk.Run({tree.Root()}, Parameters());
    std::vector<DuplicateEntry> duplicates;
    FindDuplicates(walk.files, Parameters(), walk.control, walk.observer, walk.clock, duplicates);

    EXPECT_EQ(walk.files.size(), 2U);
    // The two equal files at the bottom form one group of two entries.
    EXPECT_EQ(duplicates.size(), 2U);
}

// Counts what the walk reports without keeping the paths, which are long here.
class CountingObserver : public ScanObserver {
public:
    void OnFolderEntered(const std::string& folder) override
    {
        ++folders;
        longest = std::max(longest, folder.size());
    }
    int folders = 0;
    std::size_t longest = 0;
};

// A chain 1,000 folders deep with 100-byte names (paths of 100 KB) is walked to its bottom, whose
// two equal files form a group.
TEST(CollectFilesTest, WalksAChainAThousandFoldersDeep)
{
    const TempTree tree;
    const FolderChain chain(tree.Root(), 1000, 100, {"a.jpg", "b.jpg"}, "same bytes");
    ASSERT_TRUE(chain.IsMade());

    ScanControl control;
    CountingObserver observer;
    ScanClock clock;
    std::vector<FileEntry> files;
    CollectFiles(Folders({tree.Root()}), {}, Parameters(), control, observer, clock, files);
    std::vector<DuplicateEntry> duplicates;
    FindDuplicates(files, Parameters(), control, observer, clock, duplicates);

    EXPECT_EQ(observer.folders, 1001);
    // Each of the 1000 levels adds a 100-byte name and a '/', 101 bytes, to the root's path.
    EXPECT_EQ(observer.longest, tree.Root().size() + 1000 * 101);
    ASSERT_EQ(files.size(), 2U);
    // The file adds "a.jpg", 5 more bytes.
    EXPECT_EQ(files[0].path.size(), tree.Root().size() + 1000 * 101 + 5);
    EXPECT_EQ(duplicates.size(), 2U);
}

// --- Running out of file descriptors ---------------------------------------------------------

// r holds a file and sub-folders s0 to s7 with a file each.
std::string TreeWithSubFolders(const TempTree& tree)
{
    // The tree holds nine files: a.jpg and one in each of s0 to s7.
    tree.File("r/a.jpg", "z");
    for (int k = 0; k < 8; ++k) tree.File("r/s" + std::to_string(k) + "/f.jpg", "z");
    return tree.Path("r") + "/";
}

struct HardLimitCase {
    const char* name;
    std::size_t free;       // descriptors left free during the walk
    std::size_t collected;  // files collected before the walk fails
    const char* failsAt;    // the folder it fails at, below the tree's root
};

void PrintTo(const HardLimitCase& c, std::ostream* os) { *os << c.name; }

class HardDescriptorLimit : public ::testing::TestWithParam<HardLimitCase> {};

// With no descriptor free, or too few to open a sub-folder, and none held by the walk itself, a
// folder that cannot be opened is a failure of the scan: it is reported, the walk ends and the
// scan counts as aborted. It is never a folder silently passed over.
TEST_P(HardDescriptorLimit, EndsTheWalkAsFailed)
{
    const HardLimitCase c = GetParam();
    const TempTree tree;
    const std::string root = TreeWithSubFolders(tree);
    // A first walk fills the sanitizers' type cache, whose check needs descriptors of its own.
    Walk warmUp;
    warmUp.Run({root}, Parameters());
    ASSERT_EQ(warmUp.files.size(), 9U);

    Walk walk;
    {
        // FreeDescriptors(c.free) leaves only c.free descriptors to open until the end of this
        // block, and the checks run after they are given back.
        const FreeDescriptors free(c.free);
        walk.Run({root}, Parameters());
    }
    // With none free the root itself fails ("" after root); with one free, the root is listed,
    // a.jpg is collected, and s0/ fails.
    EXPECT_EQ(walk.observer.scanFailed, (std::vector<std::string>{root + c.failsAt}));
    ASSERT_EQ(walk.observer.scanFailedErrors.size(), 1U);
    EXPECT_EQ(walk.observer.scanFailedErrors[0], EMFILE);
    EXPECT_TRUE(walk.control.isAborted);
    // A failed scan ends without asking the user, so no stop prompt is shown.
    EXPECT_EQ(walk.observer.prompts, 0);
    EXPECT_EQ(walk.files.size(), c.collected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HardDescriptorLimit,
                         ::testing::Values(HardLimitCase{"NoneFree", 0, 0, ""},
                                           HardLimitCase{"TooFewForASubFolder", 1, 1, "s0/"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two descriptors are enough to open any folder, but not for two workers at once: a worker that
// finds none free waits for the other to give its back, and the walk misses nothing. Each listing
// is held a while, so that the workers overlap.
TEST(ShortOfDescriptorsTest, AShortageOfTheWalksOwnIsWaitedOut)
{
    const TempTree tree;
    const std::string root = TreeWithSubFolders(tree);
    // Sleeps 30 ms at the first read of each folder on each thread (thread_local last), so
    // listings on different workers overlap.
    const FolderEntryReader slowReader = [](DIR* dir, const std::string& folder) {
        thread_local std::string last;
        if (folder != last) {
            last = folder;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return readdir(dir);
    };
    Walk warmUp;
    warmUp.Run({root}, Parameters(), {}, slowReader);
    ASSERT_EQ(warmUp.files.size(), 9U);

    Walk walk;
    {
        // Two free descriptors: enough for one folder at a time, not for two workers at once.
        const FreeDescriptors free(2);
        walk.Run({root}, Parameters(), {}, slowReader);
    }
    EXPECT_TRUE(walk.observer.scanFailed.empty());
    EXPECT_FALSE(walk.control.isAborted);
    EXPECT_EQ(walk.files.size(), 9U);
}

// --- Result limit ---------------------------------------------------------------------------

struct LimitCase {
    int64_t maxResults;
    std::size_t expected;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << "limit " << c.maxResults; }

class ResultLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ResultLimit, StopsInTheMiddleOfAFolder)
{
    const LimitCase c = GetParam();
    const TempTree tree;
    // Ten files f00 to f09 in r, then sub/later.jpg one level down, so a limit above 10 has to
    // enter sub.
    for (int k = 0; k < 10; ++k) tree.File("r/f0" + std::to_string(k) + ".jpg", "z");
    tree.File("r/sub/later.jpg", "z");
    ScanParameters parameters = Parameters();
    parameters.maxResults = c.maxResults;
    Walk walk;
    walk.Run({tree.Path("r") + "/"}, parameters);
    ASSERT_EQ(walk.files.size(), c.expected);
    // The files within r come in name order f00, f01 and so on, up to the limit or to 10.
    for (std::size_t k = 0; k < std::min<std::size_t>(c.expected, 10); ++k) {
        EXPECT_EQ(walk.files[k].path, tree.Path("r/f0" + std::to_string(k) + ".jpg"));
    }
    ASSERT_FALSE(walk.observer.collected.empty());
    EXPECT_EQ(walk.observer.collected.back(), static_cast<int64_t>(c.expected));
    // sub/ is entered only when the limit leaves room past r's ten files: limit 10 gives 1 folder,
    // limits 11 and 12 give 2.
    EXPECT_EQ(walk.observer.folders.size(), c.expected < 11 ? 1U : 2U);
}

// Limit 12 gives 11 because only 11 files exist; limit 0 collects them all.
INSTANTIATE_TEST_SUITE_P(Limits, ResultLimit,
                         ::testing::Values(LimitCase{1, 1}, LimitCase{4, 4}, LimitCase{10, 10}, LimitCase{11, 11},
                                           LimitCase{12, 11}, LimitCase{0, 11}));

// --- Patterns -------------------------------------------------------------------------------

struct PatternCase {
    const char* pattern;
    const char* name;
    bool isMatch;
};

// Prints the name's length in bytes, not the name, whose bytes may not be valid UTF-8.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.pattern << " against a name of " << std::string(c.name).size() << " bytes"; }

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, MatchLikeWindowsWildcards)
{
    const PatternCase c = GetParam();
    EXPECT_EQ(FilePatternMatcher(c.pattern).Matches(c.name), c.isMatch) << c.pattern << " against " << c.name;
}

// Matching ignores letter case and covers the whole name. '?' is exactly one character, '*' any
// run, and ';' separates patterns, with a trailing ';' adding no match-all. An empty pattern
// matches nothing, and bytes that are not valid UTF-8 still match.
INSTANTIATE_TEST_SUITE_P(
    Cases, Patterns,
    ::testing::Values(PatternCase{"*.JPG", "x.jpg", true}, PatternCase{"*.JPG", "X.Jpg", true},
                      PatternCase{"*.JPG", "x.jpg.txt", false}, PatternCase{"*.JPG", "xjpg", false},
                      PatternCase{"*.JPE", "x.jpeg", false}, PatternCase{"*.JPE", "x.jpe", true},
                      PatternCase{"*.JPEG", "x.jpe", false}, PatternCase{"IMG_????.JPG", "img_0001.jpg", true},
                      PatternCase{"IMG_????.JPG", "IMG_01.JPG", false}, PatternCase{"IMG_????.JPG", "IMG_00001.JPG", false},
                      PatternCase{"*.JPG;*.PNG", "a.png", true}, PatternCase{"*.JPG;*.PNG", "a.txt", false},
                      PatternCase{"*.JPG;*.PNG;", "a.gif", false}, PatternCase{"a*b*c.*", "aXXbYYc.raw", true},
                      PatternCase{"a*b*c.*", "aXXcYYb.raw", false}, PatternCase{"*", "anything", true},
                      PatternCase{"*.JPG", "\xff\xfe.JPG", true},
                      PatternCase{"", "a.jpg", false}));

TEST(CollectFilesTest, PatternsDecideWhichFilesAreCollected)
{
    const TempTree tree;
    for (const char* name : {"a.jpg", "B.JPG", "c.Png", "d.jpeg", "e.txt", "f.jpe", "gjpg"}) tree.File(name, "z");
    Walk walk;
    walk.Run({tree.Root()}, Parameters("*.JPG;*.PNG;*.JPE"));
    // d.jpeg, e.txt and gjpg fail all three patterns; the upper- and mixed-case names match.
    EXPECT_EQ(walk.PathSet(), (std::set<std::string>{tree.Path("a.jpg"), tree.Path("B.JPG"), tree.Path("c.Png"), tree.Path("f.jpe")}));
}

// --- Stop prompt ----------------------------------------------------------------------------

TEST(CollectFilesStopTest, RequestBeforeTheWalkIsAskedBeforeTheFirstFolder)
{
    const TempTree tree;
    tree.File("r/a.jpg", "z");
    tree.File("r/s/b.jpg", "z");
    for (const bool answerYes : {true, false}) {
        Walk walk;
        // A stop asked before the walk is the very first event. Yes aborts with no folder entered;
        // no clears the request and walks both folders.
        walk.control.isStopRequested = true;
        walk.observer.answerYes = answerYes;
        walk.Run({tree.Path("r") + "/"}, Parameters());
        EXPECT_EQ(walk.observer.prompts, 1);
        ASSERT_FALSE(walk.observer.events.empty());
        EXPECT_EQ(walk.observer.events[0], "prompt");
        EXPECT_FALSE(walk.control.isStopRequested);
        EXPECT_EQ(walk.control.isAborted, answerYes);
        EXPECT_EQ(walk.observer.aborting, answerYes ? 1 : 0);
        EXPECT_EQ(walk.files.size(), answerYes ? 0U : 2U);
        EXPECT_EQ(walk.observer.folders.size(), answerYes ? 0U : 2U);
    }
}

// A folder of a million files must not keep the prompt waiting: it comes before the next file.
TEST(CollectFilesStopTest, ARequestDuringAFolderIsAskedAtItsNextFile)
{
    const TempTree tree;
    for (int k = 0; k < 5; ++k) tree.File("r/f" + std::to_string(k) + ".jpg", "z");
    tree.File("r/s/b.jpg", "z");
    for (const bool answerYes : {true, false}) {
        Walk walk;
        walk.observer.answerYes = answerYes;
        // The stop is asked when the second of five files in r is collected. The prompt comes
        // before the third, with 2 files kept on yes and all 6 on no.
        walk.observer.onFileCollected = [&walk](int64_t total) {
            if (total == 2) walk.control.isStopRequested = true;
        };
        int64_t collectedAtPrompt = -1;
        walk.observer.whilePromptOpen = [&] { collectedAtPrompt = static_cast<int64_t>(walk.files.size()); };
        walk.Run({tree.Path("r") + "/"}, Parameters());
        EXPECT_EQ(walk.observer.prompts, 1);
        EXPECT_EQ(collectedAtPrompt, 2);
        EXPECT_EQ(walk.control.isAborted, answerYes);
        EXPECT_EQ(walk.files.size(), answerYes ? 2U : 6U);
    }
}

// The walk waits for a folder's listing; a stop must be heard during that wait. The reader holds the
// listing of the big folder until the prompt has been shown (or a generous while has passed).
TEST(CollectFilesStopTest, ARequestWhileAFolderIsListedIsAskedAtOnce)
{
    const TempTree tree;
    tree.File("r/a.jpg", "z");
    for (int k = 0; k < 50; ++k) tree.File("r/big/f" + std::to_string(k) + ".jpg", "z");
    const std::string big = tree.Path("r/big") + "/";

    Walk walk;
    std::mutex mutex;
    std::condition_variable changed;
    bool isPromptShown = false;
    bool isHeld = false;
    // On the first read of big, the reader asks for a stop and then holds the listing until the
    // prompt is shown. The 20-second limit keeps a missing prompt from hanging the test.
    const FolderEntryReader holdingBig = [&](DIR* dir, const std::string& folder) {
        if (folder == big) {
            std::unique_lock lock(mutex);
            if (!isHeld) {
                isHeld = true;
                walk.control.isStopRequested = true;
                changed.wait_for(lock, std::chrono::seconds(20), [&] { return isPromptShown; });
            }
        }
        return readdir(dir);
    };
    bool wasListingHeldAtPrompt = false;
    walk.observer.whilePromptOpen = [&] {
        const std::lock_guard lock(mutex);
        wasListingHeldAtPrompt = isHeld;
        isPromptShown = true;
        changed.notify_all();
    };
    walk.Run({tree.Path("r") + "/"}, Parameters(), {}, holdingBig);
    EXPECT_EQ(walk.observer.prompts, 1);
    EXPECT_TRUE(wasListingHeldAtPrompt);
    EXPECT_TRUE(walk.control.isAborted);
    // Only r/a.jpg is kept: the abort comes while big is still being listed, so none of its 50
    // files is collected.
    EXPECT_EQ(walk.Paths(), (std::vector<std::string>{tree.Path("r/a.jpg")}));
}

TEST(CollectFilesStopTest, TimeInThePromptDoesNotCount)
{
    const TempTree tree;
    tree.File("r/a.jpg", "z");
    tree.File("r/s/b.jpg", "z");
    int64_t now = 1000;
    Walk walk;
    // A fake clock starting at tick 1000 lets the test move time by hand.
    walk.clock.tick = [&now] { return now; };
    walk.control.isStopRequested = true;
    walk.observer.answerYes = false;
    // The prompt takes 7000 ticks, which must not count as scan time.
    walk.observer.whilePromptOpen = [&now] { now += 7000; };
    walk.Run({tree.Path("r") + "/"}, Parameters());
    EXPECT_EQ(walk.files.size(), 2U);
    // Both files are collected after the prompt, yet report 0 elapsed, so the prompt's time is
    // left out.
    EXPECT_EQ(walk.observer.collectedElapsed, (std::vector<int64_t>{0, 0}));
    // The start is moved past the prompt: 1000 + 7000 = 8000.
    EXPECT_EQ(walk.clock.scanStartTick, 8000);
    now += 2500;
    // 10500 - 8000 = 2500 ticks give 2 whole seconds.
    EXPECT_EQ(walk.clock.ElapsedSeconds(), 2);
}

// With crash protection the window gets a chance after every file and every folder, so a folder
// of many thousand files does not freeze it; without it the walk never yields.
TEST(CollectFilesTest, YieldsAfterEachFileAndFolderWithCrashProtection)
{
    const TempTree tree;
    tree.File("r/a.jpg", "z");
    tree.File("r/s/b.jpg", "z");
    tree.File("r/s/t/c.jpg", "z");
    for (const bool isCrashProtection : {false, true}) {
        ScanParameters parameters = Parameters();
        parameters.isCrashProtection = isCrashProtection;
        Walk walk;
        walk.Run({tree.Path("r") + "/"}, parameters);
        // Three files and three folders (r, s and t) give 3 + 3 yields.
        EXPECT_EQ(walk.observer.yields, isCrashProtection ? 3 + 3 : 0);
    }
}

}  // namespace
}  // namespace tallowmere
