// The search for similar photos through the real decoder helper: a photo and its resized,
// re-encoded, PNG, HEIC and turned copies (pixels turned, or only the orientation tag) form one
// group apart from a different photo; a helper killed mid-fingerprint fails only its file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "match/SimilarPhotoSearch.h"
#include "picture/DecoderPool.h"
#include "support/PhotoFixtures.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using std::chrono::milliseconds;
using testing::TempTree;

// Each test gets a fresh TempTree, and its photos are made at test time by the convert and
// heif-enc tools, so the fixture needs those programs at the paths given.
class SimilarPhotoSearchTest : public ::testing::Test {
protected:
    // The first element is the program and the rest are its arguments, so the command must not be
    // empty. An ASSERT inside this helper returns only from Make, and the caller goes on. The
    // message names the last argument, which is the output path.
    void Make(const std::vector<std::string>& command)
    {
        const std::vector<std::string> arguments(command.begin() + 1, command.end());
        const auto made = testing::RunProcess(command.front(), arguments);
        ASSERT_EQ(made.exitCode, 0) << command.back() << ": " << made.err;
    }
    // A photo-like picture: ImageMagick's plasma fractal, seeded, blurred a little.
    std::string Photo(const std::string& name, int seed)
    {
        const std::string path = tree_.Path(name);
        // The seed fixes the picture: seeds 11 and 12 give the two different photos. The 640x480
        // size is what the width checks later rely on.
        Make({"/usr/bin/convert", "-seed", std::to_string(seed), "-size", "640x480", "plasma:", "-blur", "0x2",
              "-quality", "92", path});
        return path;
    }
    std::string Converted(const std::string& from, const std::string& name, const std::vector<std::string>& options)
    {
        const std::string path = tree_.Path(name);
        std::vector<std::string> command{"/usr/bin/convert", from};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(path);
        Make(command);
        return path;
    }
    FileEntry Entry(const std::string& path) const
    {
        // The size is taken when Entry runs. A file rewritten after this keeps its old size in the
        // entry.
        struct stat status {};
        ::stat(path.c_str(), &status);
        FileEntry entry;
        entry.path = path;
        entry.size = static_cast<uint64_t>(status.st_size);
        entry.rootLength = static_cast<uint32_t>(tree_.Root().size());
        return entry;
    }

    TempTree tree_;
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint32_t> MembersOf(const SimilarGroup& group)
{
    std::vector<uint32_t> members;
    // The members are collected as indices into the files vector, in the order the group holds
    // them.
    for (const SimilarMember& member : group) members.push_back(member.photo);
    return members;
}

TEST_F(SimilarPhotoSearchTest, CopiesConversionsAndTurnsOfAPhotoFormOneGroup)
{
    const std::string original = Photo("original.jpg", 11);
    const std::string png = Converted(original, "copy.png", {});
    const std::string heic = tree_.Path("copy.heic");
    // The HEIC copy is encoded from the PNG at quality 60, not from the JPEG.
    Make({"/usr/bin/heif-enc", "-q", "60", png, "-o", heic});
    const std::string turnedPixels = Converted(original, "turned.jpg", {"-rotate", "90"});
    // Pixels turned anticlockwise, shown upright by orientation 6.
    const std::string tagged = Converted(original, "tagged-source.jpg", {"-rotate", "-90"});
    // The pixels are turned by -90 and the bytes get orientation 6, so after orientation this copy
    // is 640x480 like the original, as the checks on fingerprints[5] expect.
    const std::string taggedPath = tree_.File("tagged.jpg", testing::WithExifOrientation(ReadBytes(tagged), 6));
    // The order here sets the indices the checks use: 0 to 6 come from seed 11, and 7 and 8 from
    // seed 12.
    const std::vector<std::string> paths = {
        original,
        Converted(original, "half.jpg", {"-resize", "50%", "-quality", "60"}),
        Converted(original, "small.jpg", {"-resize", "25%", "-quality", "80"}),
        png,
        heic,
        taggedPath,
        turnedPixels,
        Photo("other.jpg", 12),
        Converted(tree_.Path("other.jpg"), "other-small.png", {"-resize", "40%"}),
    };
    std::vector<FileEntry> files;
    for (const std::string& path : paths) files.push_back(Entry(path));

    DecoderPool pool({TALLOWMERE_DECODE_HELPER}, 2, milliseconds(60000));
    // The flag is never set, so each search runs to its end.
    const std::atomic<bool> stop{false};
    const SimilarSearch search = FindSimilarPhotos(files, pool, {}, stop);
    EXPECT_EQ(search.failed, 0u);
    ASSERT_EQ(search.groups.size(), 2u);
    EXPECT_EQ(MembersOf(search.groups[0]), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(MembersOf(search.groups[1]), (std::vector<uint32_t>{7, 8}));
    for (const SimilarMember& member : search.groups[0]) EXPECT_GE(member.similarity, 90) << paths[member.photo];
    // Member 6 is turned.jpg, whose pixels were rotated by 90. Form 5 is what the search reports
    // for it.
    EXPECT_EQ(search.groups[0][6].form, 5) << "turned clockwise";
    // Sizes after orientation.
    EXPECT_EQ(search.fingerprints[0].width, 640u);
    EXPECT_EQ(search.fingerprints[5].width, 640u);
    EXPECT_EQ(search.fingerprints[5].height, 480u);
    // The rotation was applied to the pixels themselves, so width and height swap: 480 wide.
    EXPECT_EQ(search.fingerprints[6].width, 480u);
    // small.jpg was resized to 25%, so its width is 640 × 0.25 = 160.
    EXPECT_EQ(search.fingerprints[2].width, 160u);

    // Without turned forms the turned copy stays out; the tagged one is upright already.
    const SimilarSearch upright = FindSimilarPhotos(files, pool, {90, false, false}, stop);
    ASSERT_FALSE(upright.groups.empty());
    EXPECT_EQ(MembersOf(upright.groups[0]), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SimilarPhotoSearchTest, AHelperKilledMidFingerprintFailsOnlyItsFile)
{
    constexpr uint64_t kHangingSize = 7;
    const std::string pids = tree_.Folder("pids");
    // The fake helper is given the hanging size 7 and the pids folder. The killer below reads each
    // file name in that folder as a process id.
    DecoderPool pool({TALLOWMERE_FAKE_HELPER, "answer", std::to_string(kHangingSize), pids}, 2, milliseconds(60000));
    std::vector<FileEntry> files;
    // 10 is 00001010 and 245 is 11110101, so 10 XOR 245 = 255, with all 8 bits set. Files 0 and 2
    // group, 3 and 4 group, and file 1 (size 7) is the one whose helper gets killed.
    for (const uint64_t size : {10, 7, 10, 245, 245}) {  // 10 and 245 are 8 bits apart
        files.push_back(Entry(tree_.File("f" + std::to_string(files.size()), std::string(size, 'x'))));
    }
    std::thread killer([&] {
        // The thread polls up to 2000 times at 5 ms, about 10 seconds. It kills only the first
        // process id it finds and then returns.
        for (int wait = 0; wait < 2000; ++wait) {
            for (const auto& entry : std::filesystem::directory_iterator(pids)) {
                kill(std::stoi(entry.path().filename()), SIGKILL);
                return;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
    });
    const std::atomic<bool> stop{false};
    const SimilarSearch search = FindSimilarPhotos(files, pool, {}, stop);
    // The join comes before the checks, so the thread never outlives the locals it captured by
    // reference.
    killer.join();
    EXPECT_EQ(search.failed, 1u);
    EXPECT_TRUE(search.fingerprints[1].IsEmpty());
    ASSERT_EQ(search.groups.size(), 2u);
    EXPECT_EQ(MembersOf(search.groups[0]), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(MembersOf(search.groups[1]), (std::vector<uint32_t>{3, 4}));
}

TEST_F(SimilarPhotoSearchTest, AFileThatChangedSinceTheWalkFailsAlone)
{
    const std::string a = tree_.File("a", std::string(10, 'x'));
    const std::string b = tree_.File("b", std::string(10, 'x'));
    const std::string c = tree_.File("c", std::string(10, 'x'));
    std::vector<FileEntry> files = {Entry(a), Entry(b), Entry(c)};
    // File b is grown to 20 bytes after its entry recorded 10. Only b fails, while a and c, with
    // equal contents, still form one group.
    tree_.File("b", std::string(20, 'x'));  // grown since the walk
    const std::string pids = tree_.Folder("pids");
    DecoderPool pool({TALLOWMERE_FAKE_HELPER, "answer", "7", pids}, 2, milliseconds(60000));
    const std::atomic<bool> stop{false};
    const SimilarSearch search = FindSimilarPhotos(files, pool, {}, stop);
    EXPECT_EQ(search.failed, 1u);
    ASSERT_EQ(search.groups.size(), 1u);
    EXPECT_EQ(MembersOf(search.groups[0]), (std::vector<uint32_t>{0, 2}));
}

}  // namespace
}  // namespace tallowmere
