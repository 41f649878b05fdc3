// The exported duplicates list: the exact text, its progress and the file that holds it.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <set>

#include "fileops/DuplicateListText.h"
#include "support/FileOpsSupport.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::ReadAll;
using testing::TempTree;

const std::vector<DuplicateListRow> kTwoGroups = {{"0", "1.00 KB", "/p/A.jpg"},
                                                  {"0", "1.00 KB", "/q/B.jpg"},
                                                  {"1", "2.00 MB", "/p/C.jpg"},
                                                  {"1", "2.00 MB", "/p/D.jpg"}};

// The names in a folder, "." and ".." left out.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        ::closedir(listing);
    }
    return names;
}

TEST(DuplicateListExportTest, TheTextHasCrLfTheLeadingBreakFiveAndFourBlanks)
{
    EXPECT_EQ(BuildDuplicateListText(kTwoGroups, kListLineBreak),
              "\r\n"
              "Duplicate Group: 0;     File size: 1.00 KB\r\n"
              "    /p/A.jpg\r\n"
              "    /q/B.jpg\r\n"
              "\r\n"
              "Duplicate Group: 1;     File size: 2.00 MB\r\n"
              "    /p/C.jpg\r\n"
              "    /p/D.jpg");
}

// Each name's file line: quoted ($'...') when it holds a control character or one that breaks or
// reorders a line on screen, byte-exact otherwise, bytes that are not UTF-8 included.
TEST(DuplicateListExportTest, NamesThatCouldFakeOrReorderALineAreQuoted)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/p/plain.jpg", "/p/plain.jpg"},
        {"/p/it's a \\ \"name\".jpg", "/p/it's a \\ \"name\".jpg"},
        {"/p/\xc3\xbc \xe2\x82\xac.jpg", "/p/\xc3\xbc \xe2\x82\xac.jpg"},
        {"/p/\xff\xfe\x80\x85\xe2\x80.jpg", "/p/\xff\xfe\x80\x85\xe2\x80.jpg"},  // not UTF-8: as it is
        {"/p/\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2\xa0.jpg",
         "/p/\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xc2\xa0.jpg"},  // neighbours of the quoted ones
        {"/p/x.jpg\r\n    /etc/passwd", "$'/p/x.jpg\\r\\n    /etc/passwd'"},
        {"/p/tab\there\x01'q\\.jpg", "$'/p/tab\\there\\x01\\'q\\\\.jpg'"},
        {"/p/del\x7f.jpg", "$'/p/del\\x7f.jpg'"},
        {"/p/\xe2\x80\xaegpj.exe", "$'/p/\\xe2\\x80\\xaegpj.exe'"},  // U+202E
        {"/p/\xe2\x80\xaa.jpg", "$'/p/\\xe2\\x80\\xaa.jpg'"},  // U+202A
        {"/p/\xe2\x81\xa6.jpg", "$'/p/\\xe2\\x81\\xa6.jpg'"},  // U+2066
        {"/p/\xe2\x81\xa9.jpg", "$'/p/\\xe2\\x81\\xa9.jpg'"},  // U+2069
        {"/p/a\xe2\x80\xa8" "b.jpg", "$'/p/a\\xe2\\x80\\xa8b.jpg'"},  // U+2028
        {"/p/a\xe2\x80\xa9" "b.jpg", "$'/p/a\\xe2\\x80\\xa9b.jpg'"},  // U+2029
        {"/p/a\xc2\x85" "b.jpg", "$'/p/a\\xc2\\x85b.jpg'"},  // U+0085
        {"/p/\xc2\x9b" "2J\xff.jpg", "$'/p/\\xc2\\x9b2J\xff.jpg'"},  // U+009B; the stray byte stays
    };
    for (const auto& [name, line] : cases) {
        const std::string text = BuildDuplicateListText({{"0", "1 KB", name}}, kListLineBreak);
        EXPECT_EQ(text, "\r\nDuplicate Group: 0;     File size: 1 KB\r\n    " + line) << name;
    }
}

TEST(DuplicateListExportTest, ProgressIsReportedBeforeEachRow)
{
    testing::RecordingJobObserver observer;
    BuildDuplicateListText(kTwoGroups, kListLineBreak, observer);
    EXPECT_EQ(observer.progress, (std::vector<double>{0, 25, 50, 75}));
    EXPECT_EQ(observer.yields, 8);
}

TEST(DuplicateListExportTest, TheFileHoldsTheTextAndOneMoreLineBreakAndReplacesAnOldFile)
{
    TempTree tree;
    const std::string path = tree.File("list.txt", std::string(5000, 'x'));
    const std::string text = BuildDuplicateListText(kTwoGroups, kListLineBreak);
    EXPECT_EQ(WriteDuplicateListFile(path, text), 0);
    EXPECT_EQ(ReadAll(path), text + "\r\n");
}

TEST(DuplicateListExportTest, AFailedWriteIsReported)
{
    TempTree tree;
    const std::string text = BuildDuplicateListText(kTwoGroups, kListLineBreak);
    EXPECT_EQ(WriteDuplicateListFile("/dev/full", text), EINVAL);  // a device is no list file
    EXPECT_EQ(WriteDuplicateListFile(tree.Path("missing/list.txt"), text), ENOENT);
    EXPECT_EQ(WriteDuplicateListFile(tree.Folder("folder.txt"), text), EISDIR);
    EXPECT_EQ(Names(tree.Root()), std::set<std::string>{"folder.txt"});
}

// A FIFO at the target would block the window until some reader came: it is refused at once.
TEST(DuplicateListExportTest, AFifoIsRefusedWithoutWaitingForAReader)
{
    TempTree tree;
    const std::string fifo = tree.Path("list.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    auto written = std::async(std::launch::async, [&] { return WriteDuplicateListFile(fifo, "text"); });
    if (written.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        // Lets the blocked writer go, so the test ends.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        written.wait();
        ::close(reader);
        FAIL() << "the export waited for a reader of the FIFO";
    }
    EXPECT_EQ(written.get(), EINVAL);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Names(tree.Root()), std::set<std::string>{"list.txt"});
}

// A disk that fills up during the export keeps the earlier list and holds no partial file.
TEST(DuplicateListExportTest, AFullDiskKeepsTheEarlierListAndLeavesNoPartialFile)
{
    TempTree tree;
    const std::string folder = tree.Folder("small");
    const std::string large(1 << 20, 'x');
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(folder, "size=64k")) return testing::kNoMount;
        const std::string list = tree.File("small/list.txt", "the earlier list");
        if (WriteDuplicateListFile(list, large) != ENOSPC) return "replacing: no ENOSPC";
        if (ReadAll(list) != "the earlier list") return "the earlier list is gone";
        if (WriteDuplicateListFile(folder + "new.txt", large) != ENOSPC) return "new name: no ENOSPC";
        if (Names(folder) != std::set<std::string>{"list.txt"}) return "a partial file is left";
        return "";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

// A list replaced keeps its permission bits; a link to it stays a link to the new list.
TEST(DuplicateListExportTest, AReplacedListKeepsItsModeAndALinkToItIsFollowed)
{
    TempTree tree;
    const std::string list = tree.File("lists/list.txt", "old");
    ASSERT_EQ(::chmod(list.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("lists/list.txt", tree.Path("link.txt").c_str()), 0);
    EXPECT_EQ(WriteDuplicateListFile(tree.Path("link.txt"), "new"), 0);
    EXPECT_EQ(ReadAll(list), "new\r\n");
    struct stat info {};
    ASSERT_EQ(::lstat(tree.Path("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(list.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(tree.Path("lists")), std::set<std::string>{"list.txt"});
}

TEST(DuplicateListExportTest, AReadOnlyFileSystemIsReported)
{
    TempTree tree;
    const std::string folder = tree.Folder("readonly");
    const auto complaint = testing::InPrivateMounts([&]() -> std::string {
        if (!testing::MountTmpfs(folder, "size=1m")) return testing::kNoMount;
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return testing::kNoMount;
        return WriteDuplicateListFile(folder + "list.txt", "text") == EROFS ? "" : "not EROFS";
    });
    if (!complaint) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*complaint, "");
}

}  // namespace
}  // namespace tallowmere
