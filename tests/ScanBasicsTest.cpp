/*
 * Exercises three scan helpers on their own: PathExists on files, folders, links and byte names;
 * the rounding of milliseconds to whole seconds and ScanClock's elapsed time; and StopPrompt's
 * handling of a stop request. The clock and prompt tests replace ScanClock's tick with a lambda
 * over a local counter, so time moves only when a test or the fake observer adds to it.
 * PromptAnswerer advances that same counter while its question is open, which is how the tests see
 * that StopPrompt moves the start tick forward by the time spent waiting.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "scan/PathExists.h"
#include "scan/ScanClock.h"
#include "scan/StopPrompt.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::TempTree;

// --- PathExists -----------------------------------------------------------------------------

TEST(PathExistsTest, FilesAndFoldersExist)
{
    const TempTree tree;
    const std::string file = tree.File("a.jpg", "x");
    const std::string folder = tree.Folder("sub");
    EXPECT_TRUE(PathExists(file));
    EXPECT_TRUE(PathExists(folder));
    EXPECT_TRUE(PathExists(tree.Path("sub")));
    EXPECT_FALSE(PathExists(tree.Path("missing.jpg")));
    // The empty path is expected not to exist rather than to name the working directory.
    EXPECT_FALSE(PathExists(""));
    // A file is no folder: a path through it does not exist.
    EXPECT_FALSE(PathExists(file + "/"));
}

TEST(PathExistsTest, ALinkCountsByItsTarget)
{
    const TempTree tree;
    const std::string target = tree.File("target.jpg", "x");
    ASSERT_EQ(::symlink(target.c_str(), tree.Path("live").c_str()), 0);
    // The second link points at a name that is never created, so it dangles from the start.
    ASSERT_EQ(::symlink(tree.Path("gone.jpg").c_str(), tree.Path("dangling").c_str()), 0);
    EXPECT_TRUE(PathExists(tree.Path("live")));
    EXPECT_FALSE(PathExists(tree.Path("dangling")));
}

TEST(PathExistsTest, NamesAreBytes)
{
    const TempTree tree;
    const std::string name = "bad\xFF\xFEname.jpg";
    tree.File(name, "x");
    EXPECT_TRUE(PathExists(tree.Path(name)));
    // This name differs from the created one in a single byte, so a match has to compare the raw
    // bytes.
    EXPECT_FALSE(PathExists(tree.Path("bad\xFF\xFDname.jpg")));
}

// --- Clock ----------------------------------------------------------------------------------

struct RoundCase {
    int64_t ms;
    int64_t seconds;
};

// Lets gtest print a failing parameter as "ms -> seconds" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const RoundCase& c)
{
    return out << c.ms << " -> " << c.seconds;
}


class RoundMillisecondsTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundMillisecondsTest, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(RoundMillisecondsToSeconds(GetParam().ms), GetParam().seconds) << GetParam().ms << " ms";
}

// Halves round to the even neighbour: 500 goes to 0, 1500 and 2500 both to 2, 3500 to 4, and
// negatives mirror this. The int64 extremes check there is no overflow: 9223372036854775807 ms is
// 9223372036854775.807 s, which rounds up to 9223372036854776.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundMillisecondsTest,
    ::testing::Values(RoundCase{0, 0}, RoundCase{499, 0}, RoundCase{500, 0}, RoundCase{501, 1},
                      RoundCase{1499, 1}, RoundCase{1500, 2}, RoundCase{2500, 2}, RoundCase{2501, 3},
                      RoundCase{3500, 4}, RoundCase{-1, 0}, RoundCase{-499, 0}, RoundCase{-500, 0},
                      RoundCase{-501, -1}, RoundCase{-1500, -2}, RoundCase{-2500, -2}, RoundCase{-2501, -3},
                      RoundCase{std::numeric_limits<int64_t>::max(), 9223372036854776},
                      RoundCase{std::numeric_limits<int64_t>::min(), -9223372036854776}));

TEST(ScanClockTest, ElapsedSecondsCountFromTheStart)
{
    int64_t now = 10'000;
    ScanClock clock;
    clock.tick = [&now] { return now; };
    clock.Start();
    EXPECT_EQ(clock.scanStartTick, 10'000);
    // 1500 ms since the start is 1.5 s, which rounds to the even neighbour 2; 2500 ms rounds down
    // to 2 as well, and one more millisecond tips it to 3.
    now += 1'500;
    EXPECT_EQ(clock.ElapsedSeconds(), 2);
    now += 1'000;
    EXPECT_EQ(clock.ElapsedSeconds(), 2);  // 2.5 s
    now += 1;
    EXPECT_EQ(clock.ElapsedSeconds(), 3);
}

// --- Stop prompt ----------------------------------------------------------------------------

// Answers the prompt after the given time has passed on the fake clock.
class PromptAnswerer : public ScanObserver {
public:
    // The clock is shared by reference so that the prompt's delay lands on the same counter
    // ScanClock reads.
    PromptAnswerer(bool answer, int64_t& now, int64_t promptMs) : answer_(answer), now_(now), promptMs_(promptMs) {}

    bool ConfirmStop() override
    {
        ++prompts;
        // Simulates a user who takes promptMs to answer, during which the clock runs on.
        now_ += promptMs_;
        return answer_;
    }
    void OnAborting() override { ++abortings; }

    int prompts = 0;
    int abortings = 0;

private:
    bool answer_;
    int64_t& now_;
    int64_t promptMs_;
};

// Starts the clock at 5000 ms, lets 3000 ms pass and raises a stop request, so every prompt test
// begins 3 s into a scan with a pending stop.
struct PromptFixture {
    int64_t now = 5'000;
    ScanClock clock;
    ScanControl control;

    PromptFixture()
    {
        // The lambda captures this, so the fixture must not be copied or moved after construction.
        clock.tick = [this] { return now; };
        clock.Start();
        now += 3'000;
        control.isStopRequested = true;
    }
};

class StopPromptAnswer : public ::testing::TestWithParam<bool> {};

// Yes ends the phase and aborts, No goes on; either way the request is cleared and the time the
// question stayed open is not elapsed time.
TEST_P(StopPromptAnswer, IsFollowedAndTheOpenPromptIsNotElapsedTime)
{
    const bool answerYes = GetParam();
    PromptFixture f;
    PromptAnswerer observer(answerYes, f.now, 60'000);
    EXPECT_EQ(StopPrompt(f.control, observer, f.clock), answerYes);
    EXPECT_EQ(observer.prompts, 1);
    EXPECT_EQ(observer.abortings, answerYes ? 1 : 0);
    EXPECT_EQ(f.control.isAborted, answerYes);
    EXPECT_FALSE(f.control.isStopRequested);
    // The start tick moves from 5000 to 65000 by the 60000 ms the prompt stayed open, so the
    // elapsed time stays 68000 - 65000 = 3 s.
    EXPECT_EQ(f.clock.scanStartTick, 65'000);
    EXPECT_EQ(f.clock.ElapsedSeconds(), 3);
}

INSTANTIATE_TEST_SUITE_P(Answers, StopPromptAnswer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Yes") : std::string("No"); });

// Trace: start 5000, now 8000; the first prompt adds 10000 (now 18000, start 15000); 2000 more
// pass (now 20000); the second prompt adds 10000 (now 30000, start 25000). Elapsed is 30000 -
// 25000 = 5 s, the 3 s before the first prompt plus the 2 s between them.
TEST(StopPromptTest, TwoPromptsAddUp)
{
    PromptFixture f;
    PromptAnswerer observer(false, f.now, 10'000);
    StopPrompt(f.control, observer, f.clock);
    f.now += 2'000;
    f.control.isStopRequested = true;
    StopPrompt(f.control, observer, f.clock);
    EXPECT_EQ(observer.prompts, 2);
    EXPECT_EQ(f.clock.ElapsedSeconds(), 5);
}

}  // namespace
}  // namespace tallowmere
