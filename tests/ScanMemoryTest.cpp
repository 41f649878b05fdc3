// Scans that remember what they read: a rescan reads only files that changed, and finds exactly
// the groups a scan without a memory finds.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cache/ContentStore.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::TempTree;

// Bytes this process has read through read-like calls so far (all threads), before this reading.
uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return 0;
}

// Bytes read between two calls of BytesReadSoFar besides its own reading, which counts in the second.
class ReadCounter {
public:
    ReadCounter()
    {
        const uint64_t first = BytesReadSoFar();
        own_ = BytesReadSoFar() - first;
        start_ = BytesReadSoFar();
    }
    uint64_t Read() const { return BytesReadSoFar() - start_ - own_; }

private:
    uint64_t own_ = 0;
    uint64_t start_ = 0;
};

std::string Changed(std::string content, std::size_t offset)
{
    content[offset] = static_cast<char>(content[offset] ^ 0x5A);
    return content;
}

// A tree with copies and near copies of every kind the comparison tells apart: files within the
// first chunk, files that differ after it, and files large enough to be sampled. Near copies
// differ in a byte that decides at every accuracy (one of the first, or the last).
struct PhotoTree {
    TempTree tree;
    std::string small = TempTree::Bytes(3000, 1);
    std::string medium = TempTree::Bytes(20000, 2);
    std::string large = TempTree::Bytes(300000, 3);

    PhotoTree()
    {
        tree.File("a/small.jpg", small);
        tree.File("b/small copy.jpg", small);
        tree.File("b/small other.jpg", Changed(small, 10));
        tree.File("a/medium.jpg", medium);
        tree.File("c/medium copy.jpg", medium);
        tree.File("c/medium late.jpg", Changed(medium, 19999));
        tree.File("a/large.jpg", large);
        tree.File("b/large copy.jpg", large);
        tree.File("c/large copy 2.jpg", large);
        tree.File("c/large late.jpg", Changed(large, 299999));
    }
};

struct Scan {
    ScanState state;
    ScanControl control;

    Scan(const TempTree& tree, int accuracy, std::shared_ptr<ContentMemory> memory)
    {
        ScanSetup setup;
        setup.lstFolders = {tree.Root()};
        setup.isCheckSubFolders = true;
        setup.includeText = "*.JPG;";
        setup.options.sldMaxResults = 0;
        setup.options.chkCrashProtection = false;
        ChooseAccuracy(setup.options, static_cast<Accuracy>(accuracy));
        setup.memory = std::move(memory);
        ScanParameters optionVariables;
        ScanObserver observer;
        ScanClock clock;
        RunScan(setup, optionVariables, state, control, observer, clock);
    }

    // Each group as its paths below the root.
    std::vector<std::vector<std::string>> Groups(const TempTree& tree) const
    {
        std::vector<std::vector<std::string>> groups;
        for (const DuplicateEntry& e : state.duplicates) {
            if (static_cast<std::size_t>(e.group) == groups.size()) groups.emplace_back();
            groups.back().push_back(e.path.substr(tree.Root().size()));
        }
        return groups;
    }
};

// The store of a scan whose own reads are being counted: it is read before the scan, and written
// only after the count.
class CountedStore final : public ContentMemory {
public:
    CountedStore(const std::string& folder, int accuracy) : store_(std::make_shared<ContentStore>(folder))
    {
        EXPECT_TRUE(store_->Open(accuracy));
    }
    void Prepare(int accuracy) override { store_->Prepare(accuracy); }
    RecalledDigests Recall(const ContentKey& key, int accuracy) const override { return store_->Recall(key, accuracy); }
    void Remember(const ContentKey& key, const FileFolder& folder, int accuracy,
                  const std::optional<FirstChunkDigest>& firstChunk, const std::optional<DecidingDigest>& deciding) override
    {
        store_->Remember(key, folder, accuracy, firstChunk, deciding);
    }
    void Finish(const std::vector<std::string>& walkedFolders, const std::vector<FileEntry>& seenFiles) override
    {
        walkedFolders_ = walkedFolders;
        seenFiles_ = seenFiles;
    }
    void FinishNow() { store_->Finish(walkedFolders_, seenFiles_); }

private:
    std::shared_ptr<ContentStore> store_;
    std::vector<std::string> walkedFolders_;
    std::vector<FileEntry> seenFiles_;
};

class ScanMemoryTest : public ::testing::TestWithParam<int> {
protected:
    std::shared_ptr<ContentMemory> Store() const { return std::make_shared<ContentStore>(cache_.Root()); }

    TempTree cache_;
};

TEST_P(ScanMemoryTest, ARescanOfAnUnchangedTreeReadsNoFileAndFindsTheSameGroups)
{
    const PhotoTree photos;
    const auto expected = Scan(photos.tree, GetParam(), nullptr).Groups(photos.tree);
    ASSERT_EQ(expected.size(), 3U);
    EXPECT_EQ(Scan(photos.tree, GetParam(), Store()).Groups(photos.tree), expected);

    // Of the files, not a byte is read.
    const auto memory = std::make_shared<CountedStore>(cache_.Root(), GetParam());
    const ReadCounter counter;
    const Scan rescan(photos.tree, GetParam(), memory);
    EXPECT_LE(counter.Read(), 16U);  // the count's own text may grow by a digit
    memory->FinishNow();
    EXPECT_EQ(rescan.Groups(photos.tree), expected);
}

// Each change must reach the groups: a stale digest must never stand for new content.
TEST_P(ScanMemoryTest, ChangedFilesAreReadAgain)
{
    const PhotoTree photos;
    Scan(photos.tree, GetParam(), Store());

    // Rewritten in place to equal its near copy, with its old modification time put back.
    const std::string copy = photos.tree.Path("c/medium copy.jpg");
    struct stat before {};
    ASSERT_EQ(stat(copy.c_str(), &before), 0);
    photos.tree.File("c/medium copy.jpg", Changed(photos.medium, 19999));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    // Replaced by another file (a new inode) that now equals its near copy.
    const std::string late = photos.tree.Path("c/large late.jpg");
    photos.tree.File("c/large late.jpg.new", photos.large);
    std::filesystem::rename(late + ".new", late);
    // A new file that equals a remembered one.
    photos.tree.File("d/small again.jpg", photos.small);

    const auto expected = Scan(photos.tree, GetParam(), nullptr).Groups(photos.tree);
    EXPECT_EQ(Scan(photos.tree, GetParam(), Store()).Groups(photos.tree), expected);
    // small with its copy and the new one; the two medium near copies; large and the three that
    // now equal it.
    std::multiset<std::size_t> sizes;
    for (const auto& group : expected) sizes.insert(group.size());
    EXPECT_EQ(sizes, (std::multiset<std::size_t>{2, 3, 4}));
    // The scan after that knows every file again.
    EXPECT_EQ(Scan(photos.tree, GetParam(), Store()).Groups(photos.tree), expected);
}

TEST_P(ScanMemoryTest, FilesOfAMovedFolderKeepWhatWasRead)
{
    const PhotoTree photos;
    Scan(photos.tree, GetParam(), Store());
    std::filesystem::rename(photos.tree.Path("c"), photos.tree.Path("moved"));
    const auto expected = Scan(photos.tree, GetParam(), nullptr).Groups(photos.tree);

    const auto memory = std::make_shared<CountedStore>(cache_.Root(), GetParam());
    const ReadCounter counter;
    const Scan rescan(photos.tree, GetParam(), memory);
    EXPECT_LE(counter.Read(), 16U);  // the count's own text may grow by a digit
    memory->FinishNow();
    EXPECT_EQ(rescan.Groups(photos.tree), expected);
}

// Two paths of one file are one file, also when both are known from an earlier scan.
TEST_P(ScanMemoryTest, AHardLinkIsNotACopyOfItself)
{
    const PhotoTree photos;
    ASSERT_EQ(link(photos.tree.Path("c/medium late.jpg").c_str(), photos.tree.Path("a/medium late link.jpg").c_str()), 0);
    const auto expected = Scan(photos.tree, GetParam(), nullptr).Groups(photos.tree);
    Scan(photos.tree, GetParam(), Store());
    EXPECT_EQ(Scan(photos.tree, GetParam(), Store()).Groups(photos.tree), expected);
}

TEST_P(ScanMemoryTest, TwoScansAtOnceBothFindTheGroups)
{
    const PhotoTree photos;
    const auto expected = Scan(photos.tree, GetParam(), nullptr).Groups(photos.tree);
    for (int round = 0; round < 3; ++round) {
        std::vector<std::vector<std::string>> first;
        std::vector<std::vector<std::string>> second;
        std::thread other([&] { first = Scan(photos.tree, GetParam(), Store()).Groups(photos.tree); });
        second = Scan(photos.tree, GetParam(), Store()).Groups(photos.tree);
        other.join();
        EXPECT_EQ(first, expected) << "round " << round;
        EXPECT_EQ(second, expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Accuracies, ScanMemoryTest, ::testing::Values(kAccuracyLow, kAccuracyHigh),
                         [](const auto& info) { return info.param == kAccuracyLow ? "Low" : "High"; });

}  // namespace
}  // namespace tallowmere
