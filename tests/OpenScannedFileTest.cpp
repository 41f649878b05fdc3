// Opening a listed file for a file command: no link anywhere in the path, a regular file of the
// size the scan saw, and nothing that can block (a pipe put in the file's place).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fileops/OpenScannedFile.h"
#include "support/TempTree.h"

using namespace tallowmere;
using tallowmere::testing::TempTree;

TEST(OpenScannedFile, OpensOnlyTheRegularFileTheScanSaw)
{
    TempTree tree;
    const std::string photo = tree.File("album/photo.jpg", std::string(100, 'x'));
    tree.Folder("elsewhere");
    tree.File("elsewhere/photo.jpg", std::string(100, 'x'));
    std::filesystem::create_directory_symlink(tree.Path("elsewhere"), tree.Path("linked"));
    std::filesystem::create_symlink(photo, tree.Path("album/link.jpg"));
    ASSERT_EQ(::mkfifo(tree.Path("album/pipe.jpg").c_str(), 0644), 0);

    const struct {
        std::string path;
        uint64_t size;
        bool opens;
    } cases[] = {
        {photo, 100, true},
        {photo, 101, false},                              // not the size the scan saw
        {tree.Path("linked/photo.jpg"), 100, false},      // a linked folder in the path
        {tree.Path("album/link.jpg"), 100, false},        // the file itself a link
        {tree.Path("album/pipe.jpg"), 0, false},          // a pipe: refused without waiting
        {tree.Path("album"), 4096, false},                // a folder
        {tree.Path("album/../album/photo.jpg"), 100, false},
        {tree.Path("album/missing.jpg"), 100, false},
        {"album/photo.jpg", 100, false},                  // not an absolute path
    };
    for (const auto& c : cases) {
        const ScannedFile file = OpenScannedFile(c.path, c.size);
        EXPECT_EQ(file.fd.IsOpen(), c.opens) << c.path;
    }
}

TEST(OpenScannedFile, FindsFilesBelowVeryLongPaths)
{
    TempTree tree;
    // Made one folder at a time: the whole path is longer than the system takes at once.
    std::string photo = tree.Root();
    int folder = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
    for (int n = 0; n < 40; ++n) {
        const std::string name(120, static_cast<char>('a' + n % 26));
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        photo += name + "/";
    }
    const int file = ::openat(folder, "photo.jpg", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(file, "abc", 3), 3);
    ::close(file);
    ::close(folder);
    photo += "photo.jpg";
    ASSERT_GT(photo.size(), 4096u);
    EXPECT_TRUE(OpenScannedFile(photo, 3).fd.IsOpen());
}
