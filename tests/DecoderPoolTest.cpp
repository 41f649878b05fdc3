// The pool of decoder helpers: requests spread over the helpers and wait their turn; a helper
// killed or timed out fails its own request only and is started afresh; Cancel ends waiting and
// running requests at once; the pool's end ends its helpers; a file that is not the one the scan
// saw fails; the real helper answers a photo's facts (size after orientation, date taken with
// sub-seconds, camera) for JPEG, PNG and HEIC.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <thread>

#include "picture/DecodeHelperProcess.h"
#include "picture/DecoderPool.h"
#include "picture/PreviewFile.h"
#include "support/PhotoFixtures.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere {

// Facts as text in a failure's message.
void PrintTo(const PictureFacts& facts, std::ostream* out)
{
    *out << facts.width << "x" << facts.height << " \"" << facts.dateTaken << "\" \"" << facts.cameraMake << "\" \""
         << facts.cameraModel << "\"";
}

namespace {

using std::chrono::milliseconds;
using testing::TempTree;

constexpr uint64_t kHangingSize = 7;  // the stand-in never answers about a file of this size
constexpr milliseconds kLongLimit{60000};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DecoderPoolTest : public ::testing::Test {
protected:
    // The stand-in helper: answers facts whose width is the file's size, hangs on kHangingSize.
    std::vector<std::string> StandIn() const
    {
        return {TALLOWMERE_FAKE_HELPER, "answer", std::to_string(kHangingSize), pids_};
    }

    // A request about a new file of size bytes, with its open descriptor.
    struct Asked {
        UniqueFd fd;
        DecodeRequest request;
    };
    Asked FileOf(uint64_t size, const std::string& bytes = {})
    {
        const std::string path = tree_.File("f" + std::to_string(++files_), bytes.empty() ? std::string(size, 'x') : bytes);
        Asked asked{OpenPreviewFile(path, size), {}};
        asked.request.fileSize = size;
        asked.request.fileName = path;
        asked.request.kind = PictureRequestKind::Facts;
        return asked;
    }

    std::future<PictureAnswer> AskLater(DecoderPool& pool, const Asked& asked)
    {
        return std::async(std::launch::async, [&pool, &asked] { return pool.Ask(asked.fd.Get(), asked.request); });
    }

    // The pid of the stand-in that took the hanging request, once it has.
    pid_t HangingHelper() const
    {
        for (int wait = 0; wait < 1000; ++wait) {
            for (const auto& entry : std::filesystem::directory_iterator(pids_)) return std::stoi(entry.path().filename());
            std::this_thread::sleep_for(milliseconds(10));
        }
        return -1;
    }

    static bool IsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

    TempTree tree_;
    const std::string pids_ = tree_.Folder("pids");
    int files_ = 0;
};

void ExpectAnswered(PictureAnswer answer, uint64_t size)
{
    EXPECT_EQ(answer.outcome, PictureOutcome::Answered);
    EXPECT_EQ(answer.reply.kind, PictureRequestKind::Facts);
    EXPECT_EQ(answer.reply.facts.width, size);
}

TEST_F(DecoderPoolTest, AHelperKilledMidRequestIsRestartedAndTheOtherRequestsSucceed)
{
    DecoderPool pool(StandIn(), 2, kLongLimit);
    const Asked hanging = FileOf(kHangingSize);
    auto lost = AskLater(pool, hanging);
    const pid_t busy = HangingHelper();
    ASSERT_GT(busy, 0);

    std::vector<Asked> others;
    for (uint64_t size = 10; size < 16; ++size) others.push_back(FileOf(size));
    std::vector<std::future<PictureAnswer>> answers;
    for (const Asked& asked : others) answers.push_back(AskLater(pool, asked));
    kill(busy, SIGKILL);

    EXPECT_EQ(lost.get().outcome, PictureOutcome::Failed);
    for (std::size_t n = 0; n < answers.size(); ++n) ExpectAnswered(answers[n].get(), others[n].request.fileSize);
    const std::vector<pid_t> pids = pool.HelperPids();
    EXPECT_EQ(std::count(pids.begin(), pids.end(), busy), 0);
    EXPECT_TRUE(std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return pid > 0; }));
    ExpectAnswered(pool.Ask(others[0].fd.Get(), others[0].request), 10);
}

TEST_F(DecoderPoolTest, ATimedOutRequestFailsAlone)
{
    DecoderPool pool(StandIn(), 2, milliseconds(700));
    const Asked hanging = FileOf(kHangingSize);
    const Asked a = FileOf(20), b = FileOf(21), c = FileOf(22);
    auto lost = AskLater(pool, hanging);
    std::vector<std::future<PictureAnswer>> answers;
    for (const Asked* asked : {&a, &b, &c}) answers.push_back(AskLater(pool, *asked));

    EXPECT_EQ(lost.get().outcome, PictureOutcome::Failed);
    uint64_t size = 20;
    for (auto& answer : answers) ExpectAnswered(answer.get(), size++);
    EXPECT_TRUE(IsGone(HangingHelper()));
    ExpectAnswered(pool.Ask(a.fd.Get(), a.request), 20);
}

TEST_F(DecoderPoolTest, CancelEndsWaitingAndRunningRequestsAtOnce)
{
    DecoderPool pool(StandIn(), 1, kLongLimit);
    const Asked hanging = FileOf(kHangingSize);
    const Asked waiting1 = FileOf(30), waiting2 = FileOf(31);
    auto running = AskLater(pool, hanging);
    const pid_t busy = HangingHelper();
    ASSERT_GT(busy, 0);
    auto queued1 = AskLater(pool, waiting1);
    auto queued2 = AskLater(pool, waiting2);
    for (int wait = 0; wait < 1000 && pool.OutstandingRequests() < 3; ++wait) std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(pool.OutstandingRequests(), 3u);

    const auto start = std::chrono::steady_clock::now();
    pool.Cancel();
    EXPECT_EQ(running.get().outcome, PictureOutcome::Cancelled);
    EXPECT_EQ(queued1.get().outcome, PictureOutcome::Cancelled);
    EXPECT_EQ(queued2.get().outcome, PictureOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLongLimit / 4);  // not by the time limit
    EXPECT_TRUE(IsGone(busy));
    // The next scan's requests are served as usual.
    ExpectAnswered(pool.Ask(waiting1.fd.Get(), waiting1.request), 30);
}

TEST_F(DecoderPoolTest, DestroyingThePoolEndsEveryHelper)
{
    auto pool = std::make_unique<DecoderPool>(StandIn(), 3, kLongLimit);
    const std::vector<pid_t> pids = pool->HelperPids();
    const Asked hanging = FileOf(kHangingSize);
    auto running = AskLater(*pool, hanging);
    ASSERT_GT(HangingHelper(), 0);
    // The pool goes while a request runs: the request ends as cancelled.
    pool.reset();
    EXPECT_EQ(running.get().outcome, PictureOutcome::Cancelled);
    ASSERT_EQ(pids.size(), 3u);
    for (const pid_t pid : pids) {
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(IsGone(pid)) << pid;
    }
}

TEST_F(DecoderPoolTest, AFileThatIsNotTheOneTheScanSawFails)
{
    for (const bool realHelper : {false, true}) {
        DecoderPool pool(realHelper ? std::vector<std::string>{TALLOWMERE_DECODE_HELPER} : StandIn(), 1, kLongLimit);
        Asked grown = FileOf(10);
        grown.request.fileSize = 11;
        EXPECT_EQ(pool.Ask(grown.fd.Get(), grown.request).outcome, PictureOutcome::Failed) << realHelper;
        const UniqueFd folder(open(pids_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        grown.request.fileSize = 0;
        EXPECT_EQ(pool.Ask(folder.Get(), grown.request).outcome, PictureOutcome::Failed) << realHelper;
    }
    // The helper checks the descriptor itself too.
    DecodeHelperProcess helper({TALLOWMERE_DECODE_HELPER});
    Asked shrunk = FileOf(10);
    shrunk.request.fileSize = 9;
    const auto reply = helper.Exchange(shrunk.fd.Get(), shrunk.request, std::chrono::steady_clock::now() + kLongLimit);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->IsEmpty());
}

// Photos made at test time: a 96 x 64 gradient with EXIF blocks of the program's own making, and a
// handmade camera RAW.
class PictureFactsTest : public DecoderPoolTest {
protected:
    std::string Made(const std::string& name, const std::vector<std::string>& program)
    {
        const std::string path = tree_.Path(name);
        std::vector<std::string> arguments(program.begin() + 1, program.end());
        for (std::string& argument : arguments) argument = argument == "OUT" ? path : argument;
        const auto made = testing::RunProcess(program.front(), arguments);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return ReadFile(path);
    }
    std::string Gradient(const std::string& name)
    {
        return Made(name, {"/usr/bin/convert", "-size", "96x64", "gradient:red-blue", "OUT"});
    }
    PictureFacts FactsOf(DecoderPool& pool, const std::string& name, const std::string& bytes)
    {
        const std::string path = tree_.File(name, bytes);
        const UniqueFd fd = OpenPreviewFile(path, bytes.size());
        const DecodeRequest request{0, 0, bytes.size(), path, PictureRequestKind::Facts};
        const PictureAnswer answer = pool.Ask(fd.Get(), request);
        EXPECT_EQ(answer.outcome, PictureOutcome::Answered) << name;
        EXPECT_EQ(answer.reply.kind, PictureRequestKind::Facts);
        return answer.reply.facts;
    }
};

TEST_F(PictureFactsTest, JpegPngHeicAndRawTellTheirSizeDateAndCamera)
{
    const testing::ExifSpec turned{6, "Tallowmere", "Fixture Cam", "2021:07:04 12:34:56", "123", false};
    const testing::ExifSpec upright{1, "Big", "Endian", "1999:12:31 23:59:59", {}, true};
    const std::string jpeg = Gradient("plain.jpg");
    const std::string png = Gradient("plain.png");
    const std::string turnedJpeg = testing::WithJpegExif(jpeg, testing::MakeExifBlock(turned));
    const std::string turnedJpegPath = tree_.File("turned-source.jpg", turnedJpeg);
    // heif-enc keeps the JPEG's EXIF block; HEIF turns pictures by its own rotation, not by EXIF.
    const std::string heic = Made("camera.heic", {"/usr/bin/heif-enc", "-q", "50", turnedJpegPath, "-o", "OUT"});

    struct Case {
        const char* name;
        std::string bytes;
        PictureFacts expected;
    };
    const Case cases[] = {
        {"turned.jpg", turnedJpeg, {64, 96, "2021:07:04 12:34:56.123", "Tallowmere", "Fixture Cam"}},
        {"upright.jpg", testing::WithJpegExif(jpeg, testing::MakeExifBlock(upright)), {96, 64, "1999:12:31 23:59:59", "Big", "Endian"}},
        {"plain.jpg", jpeg, {96, 64, {}, {}, {}}},
        {"turned.png", testing::WithPngExif(png, testing::MakeExifBlock(turned)), {64, 96, "2021:07:04 12:34:56.123", "Tallowmere", "Fixture Cam"}},
        {"plain.png", png, {96, 64, {}, {}, {}}},
        {"camera.heic", heic, {96, 64, "2021:07:04 12:34:56.123", "Tallowmere", "Fixture Cam"}},
        // LibRaw's reading; the size after its flip, as the preview reports it.
        {"turned.dng", testing::MakeTiffRaw(192, 128, "", 0, 0, 6), {128, 192, {}, "Tallowmere", "Fixture RAW"}},
    };
    DecoderPool pool({TALLOWMERE_DECODE_HELPER}, 2, kLongLimit);
    for (const Case& c : cases) EXPECT_EQ(FactsOf(pool, c.name, c.bytes), c.expected) << c.name;
}

TEST_F(PictureFactsTest, APreviewThroughThePoolIsTheTurnedPhotoFitted)
{
    const std::string turned =
        testing::WithJpegExif(Gradient("plain.jpg"), testing::MakeExifBlock({6, {}, {}, {}, {}, false}));
    const std::string path = tree_.File("turned.jpg", turned);
    const UniqueFd fd = OpenPreviewFile(path, turned.size());
    DecoderPool pool({TALLOWMERE_DECODE_HELPER}, 0, kLongLimit);
    EXPECT_EQ(pool.HelperCount(), std::max(1u, std::thread::hardware_concurrency()));
    const PictureAnswer answer = pool.Ask(fd.Get(), DecodeRequest{48, 48, turned.size(), path});
    ASSERT_EQ(answer.outcome, PictureOutcome::Answered);
    EXPECT_EQ(answer.reply.kind, PictureRequestKind::Preview);
    const DecodedPicture& picture = answer.reply.picture;
    EXPECT_EQ(std::make_pair(picture.photoWidth, picture.photoHeight), std::make_pair(64u, 96u));
    EXPECT_EQ(std::make_pair(picture.width, picture.height), std::make_pair(32u, 48u));
    EXPECT_EQ(picture.rgba.size(), 32u * 48u * 4u);
}

}  // namespace
}  // namespace tallowmere
