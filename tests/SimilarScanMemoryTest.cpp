// Scans for similar photos that remember fingerprints: a rescan decodes only the photos that are
// new or changed, and finds exactly the groups a scan without a memory finds. Photos are made at
// test time, each JPEG padded to one size so that a rewrite in place can keep size and times.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cache/ContentStore.h"
#include "match/SimilarComparison.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"
#include "support/CacheHome.h"
#include "support/FileKeys.h"
#include "support/PhotoFixtures.h"
#include "support/PhotoMaker.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::TempTree;

// A JPEG grown to size by comment segments, which decoders skip.
std::string PaddedTo(const std::string& jpeg, std::size_t size)
{
    std::string segments;
    std::size_t missing = size - jpeg.size();
    while (missing > 60000 + 8) {
        segments += testing::JpegSegment(0xFE, std::string(60000, 'p'));
        missing -= 60000 + 4;
    }
    segments += testing::JpegSegment(0xFE, std::string(missing - 4, 'p'));
    return testing::WithJpegSegments(jpeg, segments);
}

// The photos: two with a copy each (a smaller JPEG, a PNG) and two alone; every JPEG has one size.
class Photos {
public:
    static const Photos& Made()
    {
        static const Photos photos;
        return photos;
    }

    std::map<std::string, std::string> files;  // path below the root, bytes
    std::string sunrise, lake;                 // the JPEG bytes of two of them

private:
    Photos()
    {
        const TempTree work;
        testing::PhotoMaker make(work);
        const auto plasma = [&](const std::string& name, int seed) {
            return make.Made(name, {"/usr/bin/convert", "-seed", std::to_string(seed), "-size", "480x360", "plasma:",
                                    "-blur", "0x2", "-quality", "90", "OUT"});
        };
        sunrise = plasma("sunrise.jpg", 21);
        lake = plasma("lake.jpg", 22);
        const std::string forest = plasma("forest.jpg", 23);
        const std::string meadow = plasma("meadow.jpg", 24);
        const std::string half = make.Made("half.jpg", {"/usr/bin/convert", work.Path("sunrise.jpg"), "-resize", "50%",
                                                        "-quality", "70", "OUT"});
        const std::string png = make.Made("lake.png", {"/usr/bin/convert", work.Path("lake.jpg"), "OUT"});
        std::size_t size = 0;
        for (const std::string& jpeg : {sunrise, lake, forest, meadow, half}) size = std::max(size, jpeg.size());
        size += 64;
        sunrise = PaddedTo(sunrise, size);
        lake = PaddedTo(lake, size);
        files = {{"a/sunrise.jpg", sunrise},          {"a/sunrise half.jpg", PaddedTo(half, size)},
                 {"b/lake.jpg", lake},                {"b/lake.png", png},
                 {"c/forest.jpg", PaddedTo(forest, size)}, {"c/meadow.jpg", PaddedTo(meadow, size)}};
    }
};

// One file of a group as the results show it: path below the root, similarity, dimensions.
using Member = std::tuple<std::string, int, uint32_t, uint32_t>;
using Groups = std::vector<std::vector<Member>>;

// A whole scan of the tree's photos; a similar one when comparison is given.
ScanState ScanPhotos(const TempTree& tree, std::shared_ptr<ContentMemory> memory,
                     std::shared_ptr<PhotoComparison> comparison = nullptr)
{
    ScanSetup setup;
    setup.lstFolders = {tree.Root()};
    setup.isCheckSubFolders = true;
    setup.includeText = "*.JPG;*.PNG;";
    setup.options.chkCrashProtection = false;
    ChooseAccuracy(setup.options, Accuracy::High);
    if (comparison) setup.options.matchMode = MatchMode::Similar;
    setup.memory = std::move(memory);
    setup.similarPhotos = std::move(comparison);
    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, observer, clock);
    EXPECT_FALSE(control.isAborted);
    return state;
}

struct SimilarScan {
    Groups groups;
    std::size_t decoded = 0;

    SimilarScan(const TempTree& tree, std::shared_ptr<ContentMemory> memory)
    {
        const auto comparison = std::make_shared<SimilarComparison>(std::vector<std::string>{TALLOWMERE_DECODE_HELPER});
        const ScanState state = ScanPhotos(tree, std::move(memory), comparison);
        for (const DuplicateEntry& e : state.duplicates) {
            if (static_cast<std::size_t>(e.group) == groups.size()) groups.emplace_back();
            groups.back().emplace_back(e.path.substr(tree.Root().size()), e.similarity, e.width, e.height);
        }
        decoded = comparison->Decoded();
    }
};

class SimilarScanMemoryTest : public ::testing::Test {
protected:
    SimilarScanMemoryTest()
    {
        for (const auto& [path, bytes] : Photos::Made().files) tree_.File(path, bytes);
    }

    std::shared_ptr<ContentMemory> Store() const { return std::make_shared<ContentStore>(cache_.Root()); }
    std::string StoreFile() const { return cache_.Root() + kContentStoreFile; }

    TempTree tree_;
    TempTree cache_;
};

const std::size_t kPhotoCount = 6;

TEST_F(SimilarScanMemoryTest, ARescanOfAnUnchangedFolderDecodesNothingAndFindsTheSameGroups)
{
    const SimilarScan without(tree_, nullptr);
    EXPECT_EQ(without.decoded, kPhotoCount);
    ASSERT_EQ(without.groups.size(), 2U);
    ASSERT_EQ(without.groups[0].size(), 2U);
    ASSERT_EQ(without.groups[1].size(), 2U);

    const SimilarScan first(tree_, Store());
    EXPECT_EQ(first.decoded, kPhotoCount);
    EXPECT_EQ(first.groups, without.groups);

    const SimilarScan rescan(tree_, Store());
    EXPECT_EQ(rescan.decoded, 0U);
    EXPECT_EQ(rescan.groups, without.groups);  // similarities and dimensions included
}

// Rewriting a photo in place with its size and old times kept leaves only its status-change time
// to tell; a stale fingerprint there would keep it out of the group it now belongs to.
TEST_F(SimilarScanMemoryTest, ChangedPhotosAreDecodedAgainAndMovedOnesAreNot)
{
    SimilarScan(tree_, Store());

    const std::string forest = tree_.Path("c/forest.jpg");
    struct stat before {};
    ASSERT_EQ(::stat(forest.c_str(), &before), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock tick of the first write
    tree_.File("c/forest.jpg", Photos::Made().sunrise);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, forest.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(forest.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_ino, before.st_ino);

    // Replaced by another photo, a new inode with the old size and times.
    const std::string meadow = tree_.Path("c/meadow.jpg");
    ASSERT_EQ(::stat(meadow.c_str(), &before), 0);
    tree_.File("c/meadow.jpg.new", Photos::Made().lake);
    const std::string replacement = tree_.Path("c/meadow.jpg.new");
    const timespec meadowTimes[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, replacement.c_str(), meadowTimes, 0), 0);
    std::filesystem::rename(replacement, meadow);

    // Its folder renamed and moved: the same files, in the same state. (Renaming a file itself sets
    // its status-change time, so a renamed file is fingerprinted again, as it is read again.)
    tree_.Folder("archive");
    std::filesystem::rename(tree_.Path("a"), tree_.Path("archive/sunrises"));

    const SimilarScan without(tree_, nullptr);
    ASSERT_EQ(without.groups.size(), 2U);
    EXPECT_EQ(without.groups[0].size() + without.groups[1].size(), kPhotoCount);

    const SimilarScan rescan(tree_, Store());
    EXPECT_EQ(rescan.decoded, 2U) << "the rewritten and the replaced photo";
    EXPECT_EQ(rescan.groups, without.groups);
    const SimilarScan again(tree_, Store());
    EXPECT_EQ(again.decoded, 0U);
    EXPECT_EQ(again.groups, without.groups);
}

TEST_F(SimilarScanMemoryTest, AStoreThatCannotBeReadIsSetAsideAndTheGroupsStayRight)
{
    const SimilarScan without(tree_, nullptr);
    SimilarScan(tree_, Store());
    tree_.File("spoiler", TempTree::Bytes(9000, 7));
    std::filesystem::copy_file(tree_.Path("spoiler"), StoreFile(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(tree_.Path("spoiler"));

    const SimilarScan damaged(tree_, Store());
    EXPECT_EQ(damaged.decoded, kPhotoCount);
    EXPECT_EQ(damaged.groups, without.groups);
    EXPECT_TRUE(std::filesystem::exists(StoreFile() + ".set-aside"));
    const SimilarScan afresh(tree_, Store());
    EXPECT_EQ(afresh.decoded, 0U);
    EXPECT_EQ(afresh.groups, without.groups);
}

// A scan for copies and one for similar photos share the store: neither forgets the other's work.
TEST_F(SimilarScanMemoryTest, ByteScansAndSimilarScansKeepEachOthersMemory)
{
    ScanPhotos(tree_, Store());  // the JPEGs, all of one size, are read and their digests kept
    EXPECT_EQ(SimilarScan(tree_, Store()).decoded, kPhotoCount);
    ScanPhotos(tree_, Store());
    EXPECT_EQ(SimilarScan(tree_, Store()).decoded, 0U);
    ContentStore store(cache_.Root());
    EXPECT_TRUE(store.Recall(testing::KeyOfPath(tree_.Path("a/sunrise.jpg")), kAccuracyHigh).firstChunk);
}

// --- The command-line scanner ----------------------------------------------------------------

// The number of photos the helpers decoded, as --timings tells it; -1 when it is not told.
int DecodedOf(const std::string& err)
{
    const std::string label = "photos decoded ";
    const std::size_t at = err.find(label);
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + label.size()));
}

TEST_F(SimilarScanMemoryTest, TheScannerRemembersFingerprintsUnlessToldNoCache)
{
    const testing::CacheHome home(cache_.Root());
    const auto scan = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--json", "--timings", "--match", "similar", tree_.Root()});
        const testing::ProcessResult r = testing::RunProcess(TALLOWMERE_SCAN_EXE, arguments);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r;
    };
    const testing::ProcessResult first = scan({});
    EXPECT_EQ(DecodedOf(first.err), static_cast<int>(kPhotoCount)) << first.err;
    const testing::ProcessResult rescan = scan({});
    EXPECT_EQ(DecodedOf(rescan.err), 0) << rescan.err;
    EXPECT_EQ(rescan.out, first.out);
    const testing::ProcessResult without = scan({"--no-cache"});
    EXPECT_EQ(DecodedOf(without.err), static_cast<int>(kPhotoCount)) << without.err;
    EXPECT_EQ(without.out, first.out);
}

}  // namespace
}  // namespace tallowmere
