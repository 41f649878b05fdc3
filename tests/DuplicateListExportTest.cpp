// The exported duplicates list: the exact text, its progress and the file that holds it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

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
    EXPECT_EQ(WriteDuplicateListFile("/dev/full", text), ENOSPC);
    EXPECT_EQ(WriteDuplicateListFile(tree.Path("missing/list.txt"), text), ENOENT);
    EXPECT_EQ(WriteDuplicateListFile(tree.Folder("folder.txt"), text), EISDIR);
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
