/*
 * Checks the duplicate finder from its smallest rule to whole scans: which byte positions decide
 * equality at each accuracy, how FindDuplicates turns an ordered file list into numbered groups,
 * how it reports progress and honours stop requests, and how it copes with files that change,
 * vanish or cannot be opened after they were collected. Files are made in a TempTree, turned into
 * FileEntry records by EntryOf, compared through Find with a RecordingObserver and a ScanControl,
 * and flattened by GroupsOf. ExpectedPositions and ReferenceGroups model the rules here, apart
 * from the code under test, and FilesEqual serves as a second reference. Tests that lower
 * RLIMIT_NOFILE put the old soft limit back before checking their groups.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cache/ContentStore.h"
#include "scan/DuplicateComparison.h"
#include "scan/FileReading.h"
#include "scan/ScanOptions.h"
#include "support/RecordingObserver.h"
#include "support/StopWatchdog.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::RecordingObserver;
using testing::StopWatchdog;
using testing::TempTree;

// One gibibyte, 2^30. Sizes built from it reach past 4 GiB, where an offset kept in 32 bits would
// wrap.
constexpr uint64_t kGiB = 1ULL << 30;

// The size comes from stat at call time, so an entry keeps the collected size even when a test
// later truncates, deletes or replaces the file.
FileEntry EntryOf(const std::string& path)
{
    struct stat st {};
    // A failed stat only marks the test failed; the entry is still returned, with the zeroed size
    // from st.
    if (::stat(path.c_str(), &st) != 0) ADD_FAILURE() << "cannot stat " << path;
    return FileEntry{path, static_cast<uint64_t>(st.st_size)};
}

// Only accuracy and the zero-byte flag are set; every other field, such as isCrashProtection and
// memory, keeps its default unless a test sets it afterwards.
ScanParameters ParametersAt(int accuracy, bool isSearchZeroByte = false)
{
    ScanParameters parameters;
    parameters.accuracy = accuracy;
    parameters.isSearchZeroByte = isSearchZeroByte;
    return parameters;
}

// Each group as its paths, in the order of the duplicates.
std::vector<std::vector<std::string>> GroupsOf(const std::vector<DuplicateEntry>& duplicates)
{
    // Relies on the members of a group arriving together and on group numbers starting at 0.
    // Example: groups 0, 0, 1, 1, 1 give two lists of two and three paths.
    std::vector<std::vector<std::string>> groups;
    for (const DuplicateEntry& e : duplicates) {
        // On the first entry groups.size() - 1 is -1, so group 0 opens the first list; later a
        // number equal to the last list's index extends it, any other opens a new list.
        if (e.group != static_cast<int64_t>(groups.size()) - 1) {
            // A jump such as 0 then 2 is reported here, yet a new list is still opened so the rest
            // of the groups can be compared.
            EXPECT_EQ(e.group, static_cast<int64_t>(groups.size())) << "group numbers rise by one";
            groups.emplace_back();
        }
        groups.back().push_back(e.path);
    }
    return groups;
}

// Keeps the output, the observer's records and the control flags together so a test can read all
// three after the run.
struct Found {
    std::vector<DuplicateEntry> duplicates;
    RecordingObserver observer;
    ScanControl control;
};

// Files are passed by reference because FindDuplicates reorders them in place; the stop tests and
// ReferenceGroups read the list in that new order. Each call starts its own clock.
void Find(std::vector<FileEntry>& files, const ScanParameters& parameters, Found& found)
{
    ScanClock clock;
    clock.Start();
    FindDuplicates(files, parameters, found.control, found.observer, clock, found.duplicates);
}

// Takes the files by value, so the caller's list keeps its collection order.
std::vector<std::vector<std::string>> GroupsFound(std::vector<FileEntry> files, const ScanParameters& parameters)
{
    Found found;
    Find(files, parameters, found);
    return GroupsOf(found.duplicates);
}

// Sampled positions computed here on their own: Int((S / D') * n) in exact arithmetic, at least 1,
// at most S.
uint64_t SampledPosition(uint64_t S, uint64_t depth, uint64_t n)
{
    // The product is formed in 128 bits because S near 2^62 times n up to D' would overflow 64
    // bits; integer division then floors. Example: S = 100, D' = 50, n = 1 gives 2, n = 50 gives
    // 100.
    const auto pos = static_cast<uint64_t>(static_cast<unsigned __int128>(S) * n / depth);
    return std::clamp<uint64_t>(pos, 1, S);
}

// The model of the sampling rule: when D' exceeds S every byte 1..S once; otherwise D' sampled
// positions across the file followed by the first D' positions. At S = D' both halves are 1..S, so
// every position appears twice.
std::vector<uint64_t> ExpectedPositions(uint64_t S, int accuracy)
{
    const auto A = static_cast<uint64_t>(accuracy);
    std::vector<uint64_t> positions;
    if (A > S) {
        for (uint64_t n = 1; n <= S; ++n) positions.push_back(n);
        return positions;
    }
    for (uint64_t n = 1; n <= A; ++n) positions.push_back(SampledPosition(S, A, n));
    for (uint64_t n = 1; n <= A; ++n) positions.push_back(n);
    return positions;
}

// Positions are 1-based. XOR with a nonzero mask always changes the byte, and the string is taken
// by value so the original stays as it was.
std::string WithByteChanged(std::string content, uint64_t position)
{
    content[position - 1] = static_cast<char>(content[position - 1] ^ 0x5A);
    return content;
}

// --- Deciding positions ---------------------------------------------------------------------

// The signature's samples beyond the first D' bytes, worked out step by step, are the sampled
// positions themselves, each once, in rising order; and a byte decides exactly when it is one of
// them or among the first D'.
TEST(SignatureLayoutTest, SamplesBeyondTheStartAreTheSampledPositions)
{
    // Sizes just below and above the accuracies, a few primes, one past 5 GiB and one past 2^62,
    // where a 64-bit S * n would overflow.
    const std::vector<uint64_t> sizes{51, 99, 4999, 5001, 30109, 60001, 123457, 999983, 5 * kGiB + 3, (1ULL << 62) + 12345};
    for (const uint64_t S : sizes) {
        for (const int A : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
            const auto depth = static_cast<uint64_t>(A);
            // A layout whose depth exceeds the file is not built here; DecidingPositions covers
            // that case below.
            if (depth > S) continue;
            std::vector<uint64_t> expected;
            for (uint64_t n = 1; n <= depth; ++n) {
                // The model's 1-based sampled position becomes a 0-based file offset.
                const uint64_t offset = SampledPosition(S, depth, n) - 1;
                // Only samples past the first depth bytes enter the signature after its prefix;
                // the greater-than test keeps the list strictly rising, as lower_bound below
                // needs. Example: S = 100 at a depth of 50 keeps offsets 51, 53, .., 99, 25
                // samples, so Length is 75.
                if (offset >= depth && (expected.empty() || offset > expected.back())) expected.push_back(offset);
            }
            const SignatureLayout layout(S, A);
            // The signature is the prefix plus one byte per sample beyond it.
            ASSERT_EQ(layout.Length(), depth + expected.size()) << "size " << S << " accuracy " << A;
            // Counted without listing the samples: the signature bytes below a file offset.
            std::vector<uint64_t> limits{0, depth - 1, depth, depth + 1, S - 1, S, S + 1};
            // A step of 1 + size / 7 probes about seven samples of a long list and every sample of
            // a short one.
            for (std::size_t k = 0; k < expected.size(); k += 1 + expected.size() / 7) {
                limits.insert(limits.end(), {expected[k] - 1, expected[k], expected[k] + 1});
            }
            for (const uint64_t limit : limits) {
                const auto below = static_cast<uint64_t>(std::lower_bound(expected.begin(), expected.end(), limit) - expected.begin());
                // Expected count is the prefix bytes below the limit plus the samples below it.
                // Example: S = 100, depth 50, limit 60 gives 50 + 5 (offsets 51 to 59) = 55.
                ASSERT_EQ(layout.CountBelow(limit), std::min(limit, depth) + below) << "size " << S << " accuracy " << A << " limit " << limit;
            }
            for (std::size_t k = 0; k < expected.size(); ++k) {
                // FileOffset maps a signature index back into the file: index depth + k is the
                // k-th sample.
                ASSERT_EQ(layout.FileOffset(depth + k), expected[k]) << "size " << S << " accuracy " << A << " sample " << k;
            }
            // The whole signature picked from the whole file: its first D' bytes, then the samples.
            if (S <= 200000) {
                std::vector<unsigned char> content(S);
                // The i / 251 term breaks the pattern's period of 256, so a wrong offset is
                // unlikely to pick an equal byte.
                for (uint64_t i = 0; i < S; ++i) content[i] = static_cast<unsigned char>(i * 7 + i / 251);
                std::vector<unsigned char> whole(layout.Length());
                // GatherWhole fills the signature from content held entirely in memory.
                layout.GatherWhole(content.data(), whole.data());
                std::vector<unsigned char> picked(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(depth));
                for (const uint64_t offset : expected) picked.push_back(content[offset]);
                ASSERT_EQ(whole, picked) << "size " << S << " accuracy " << A;
            }
            // Every byte is told deciding or not as the positions say: all bytes of small files,
            // the bytes around each sample of large ones.
            const std::set<uint64_t> deciding(expected.begin(), expected.end());
            const auto check = [&](uint64_t offset) {
                // A byte decides exactly when it lies in the first depth bytes or is one of the
                // samples.
                const bool isExpected = offset < depth || deciding.contains(offset);
                ASSERT_EQ(layout.IsDeciding(offset), isExpected) << "size " << S << " accuracy " << A << " offset " << offset;
            };
            // Small files are checked byte by byte; for large ones only each sample and its two
            // neighbours, skipping a neighbour past the end.
            if (S <= 200000) {
                for (uint64_t offset = 0; offset < S; ++offset) check(offset);
            } else {
                for (const uint64_t sample : expected) {
                    for (const uint64_t offset : {sample - 1, sample, sample + 1}) {
                        if (offset < S) check(offset);
                    }
                }
            }
        }
    }
}

// Checks DecidingPositions against hand-written lists first, then against ExpectedPositions over
// many sizes.
TEST(DecidingPositionsTest, MatchTheSamplingRule)
{
    std::vector<uint64_t> hundredAtLow;
    // 100 bytes at Low: samples at every second byte, then the first 50 bytes.
    for (uint64_t p = 2; p <= 100; p += 2) hundredAtLow.push_back(p);
    for (uint64_t p = 1; p <= 50; ++p) hundredAtLow.push_back(p);
    EXPECT_EQ(DecidingPositions(100, kAccuracyLow), hundredAtLow);

    std::vector<uint64_t> fortyAtLow;
    // 40 bytes at Low: fewer bytes than samples, so each byte once.
    for (uint64_t p = 1; p <= 40; ++p) fortyAtLow.push_back(p);
    EXPECT_EQ(DecidingPositions(40, kAccuracyLow), fortyAtLow);

    std::vector<uint64_t> fiftyAtLow;
    // Exactly 50 bytes at Low: both halves are 1..50.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint64_t p = 1; p <= 50; ++p) fiftyAtLow.push_back(p);
    }
    EXPECT_EQ(DecidingPositions(50, kAccuracyLow), fiftyAtLow);

    // Sizes straddle the accuracies, including 1 and one past 5 GiB.
    for (const uint64_t S : std::vector<uint64_t>{1, 49, 51, 4999, 5000, 5001, 29999, 30000, 123457, 5 * kGiB + 3}) {
        for (const int A : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
            EXPECT_EQ(DecidingPositions(S, A), ExpectedPositions(S, A)) << "size " << S << " accuracy " << A;
        }
    }
    // The last sample is the last byte, also beyond 4 GiB and where S / D' has no exact binary
    // form (30109 / 50 * 50 is 30108.99... in double precision).
    EXPECT_EQ(DecidingPositions(5 * kGiB, kAccuracyLow)[49], 5 * kGiB);
    // 30109 * 50 / 50 in integers is exactly 30109, the last byte.
    EXPECT_EQ(DecidingPositions(30109, kAccuracyLow)[49], 30109U);
}

// --- Fixed cases of the comparison ----------------------------------------------------------

struct PairCase {
    const char* name;
    uint64_t size;
    int accuracy;
    // 1-based position of the one changed byte.
    uint64_t changedPosition;  // 0: identical
    // Whether the two files are expected to form a group.
    bool isGroup;
};

// Lets a failure name the case by its name alone.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class PairComparison : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairComparison, GroupsExactlyWhenTheDecidingBytesAgree)
{
    // The case is first checked against the model: two files group exactly when the changed byte
    // is not a deciding position.
    const PairCase c = GetParam();
    if (c.changedPosition != 0) {
        const std::vector<uint64_t> positions = ExpectedPositions(c.size, c.accuracy);
        ASSERT_EQ(std::find(positions.begin(), positions.end(), c.changedPosition) == positions.end(), c.isGroup)
            << "the case itself is wrong";
    }
    const TempTree tree;
    // The same seeded content is written twice, once changed, into different folders.
    const std::string content = TempTree::Bytes(c.size, 5);
    const std::string a = tree.File("a/one.jpg", content);
    const std::string b = tree.File("b/two.jpg", c.changedPosition == 0 ? content : WithByteChanged(content, c.changedPosition));
    const auto groups = GroupsFound({EntryOf(a), EntryOf(b)}, ParametersAt(c.accuracy));
    EXPECT_EQ(groups.size(), c.isGroup ? 1U : 0U);
    // FilesEqual, the pairwise reference, must agree with the grouping.
    EXPECT_EQ(FilesEqual(EntryOf(a), EntryOf(b), c.accuracy, false), c.isGroup);
}

// Each case's name becomes its test name through the lambda at the end. Worked example of
// ModerateUnsampled: positions floor(6000 n / 5000) = floor(1.2 n) give 5002 at n = 4169 and 5004
// at n = 4170, so 5003 is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairComparison,
    ::testing::Values(
        // 100 bytes at Low: positions 2, 4 .. 100, then 1 .. 50. Byte 51 is never looked at.
        PairCase{"HundredLowByte51", 100, kAccuracyLow, 51, true},
        PairCase{"HundredLowByte53", 100, kAccuracyLow, 53, true},
        PairCase{"HundredLowByte52", 100, kAccuracyLow, 52, false},
        PairCase{"HundredLowByte1", 100, kAccuracyLow, 1, false},
        PairCase{"HundredLowByte100", 100, kAccuracyLow, 100, false},
        PairCase{"HundredHighByte51", 100, kAccuracyHigh, 51, false},
        // 40 bytes at Low: compared whole.
        PairCase{"FortyLowIdentical", 40, kAccuracyLow, 0, true}, PairCase{"FortyLowByte1", 40, kAccuracyLow, 1, false},
        PairCase{"FortyLowByte21", 40, kAccuracyLow, 21, false}, PairCase{"FortyLowByte40", 40, kAccuracyLow, 40, false},
        // Exactly 50 bytes at Low: every byte decides.
        PairCase{"FiftyLowIdentical", 50, kAccuracyLow, 0, true}, PairCase{"FiftyLowByte50", 50, kAccuracyLow, 50, false},
        PairCase{"FiftyLowByte1", 50, kAccuracyLow, 1, false}, PairCase{"OneByteDiffers", 1, kAccuracyHigh, 1, false},
        PairCase{"OneByteSame", 1, kAccuracyHigh, 0, true},
        // The first sample beyond the first D' bytes is byte D' + 1.
        PairCase{"FiftyOneLowByte51", 51, kAccuracyLow, 51, false},
        PairCase{"FiftyOneLowByte50", 51, kAccuracyLow, 50, false},
        PairCase{"HighJustAboveLastByte", 30001, kAccuracyHigh, 30001, false},
        PairCase{"HighJustAboveFirstByte", 30001, kAccuracyHigh, 1, false},
        PairCase{"HighBelowLastByte", 29999, kAccuracyHigh, 29999, false},
        // 16 KiB at Low: samples 327 bytes apart; byte 4000 is neither sampled nor in the first 50.
        PairCase{"LowSparseUnsampled", 16384, kAccuracyLow, 4000, true},
        PairCase{"LowSparseSampled", 16384, kAccuracyLow, 16384, false},
        // Moderate: 6000 bytes sampled at 5000 positions, 1.2 apart: byte 5003 is skipped.
        PairCase{"ModerateUnsampled", 6000, kAccuracyModerate, 5003, true},
        PairCase{"ModerateSampled", 6000, kAccuracyModerate, 6000, false},
        PairCase{"ModeratePrefix", 6000, kAccuracyModerate, 4999, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindDuplicatesTest, EqualFilesApartAfterOrderingStillGroupInAnchorOrder)
{
    // The group lists its anchor first, then the later equal files, in the order FindDuplicates
    // puts same-sized files; the expected lists fix that order.
    const TempTree tree;
    const std::string x = TempTree::Bytes(300, 1);
    const std::string y = TempTree::Bytes(300, 2);
    // A, B, C with A == C: ordered B, C, A; one group C, A.
    {
        const std::string a = tree.File("abc/A.jpg", x);
        const std::string b = tree.File("abc/B.jpg", y);
        const std::string c = tree.File("abc/C.jpg", x);
        const auto groups = GroupsFound({EntryOf(a), EntryOf(b), EntryOf(c)}, ParametersAt(kAccuracyLow));
        // B differs from both, so it belongs to no group; C leads because it comes first after
        // ordering.
        EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{c, a}}));
    }
    // X1, Y1, X2, Y2: ordered Y1, X2, Y2, X1; two groups (the old run rule found none).
    {
        const std::string x1 = tree.File("xy/X1.jpg", x);
        const std::string y1 = tree.File("xy/Y1.jpg", y);
        const std::string x2 = tree.File("xy/X2.jpg", x);
        const std::string y2 = tree.File("xy/Y2.jpg", y);
        // Both accuracies must give the same two groups, Y first because Y1 precedes X2 after
        // ordering.
        for (const int accuracy : {kAccuracyLow, kAccuracyHigh}) {
            const auto groups = GroupsFound({EntryOf(x1), EntryOf(y1), EntryOf(x2), EntryOf(y2)}, ParametersAt(accuracy));
            EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{y1, y2}, {x2, x1}})) << "accuracy " << accuracy;
        }
    }
}

TEST(FindDuplicatesTest, EmptyFilesGroupOnlyWithTheZeroByteOption)
{
    const TempTree tree;
    std::vector<FileEntry> files;
    // Five empty files and one of three bytes, which has no partner.
    for (int k = 0; k < 5; ++k) files.push_back(EntryOf(tree.File("e" + std::to_string(k) + ".jpg", "")));
    files.push_back(EntryOf(tree.File("other.jpg", "abc")));

    Found on;
    // A copy, because Find reorders its argument and files is used again below.
    std::vector<FileEntry> onFiles = files;
    Find(onFiles, ParametersAt(kAccuracyHigh, true), on);
    ASSERT_EQ(GroupsOf(on.duplicates).size(), 1U);
    EXPECT_EQ(GroupsOf(on.duplicates)[0].size(), 5U);
    ASSERT_FALSE(on.observer.progress.empty());
    EXPECT_EQ(on.observer.progress.back().duplicates, 5);
    EXPECT_EQ(on.observer.progress.back().groups, 1);
    // Space used is the sum of member sizes, so five empty files add nothing.
    EXPECT_EQ(on.observer.progress.back().spaceUsed, 0U);

    // Without the zero-byte option the empty files form no group at all.
    EXPECT_TRUE(GroupsFound(files, ParametersAt(kAccuracyHigh, false)).empty());
}

TEST(FindDuplicatesTest, ThreeIdenticalFilesOfOneMiB)
{
    const TempTree tree;
    const std::string content = TempTree::Bytes(1 << 20, 3);
    std::vector<FileEntry> files;
    for (const char* name : {"p/1.jpg", "q/2.jpg", "r/3.jpg"}) files.push_back(EntryOf(tree.File(name, content)));
    for (const int accuracy : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
        Found found;
        std::vector<FileEntry> list = files;
        Find(list, ParametersAt(accuracy), found);
        ASSERT_EQ(GroupsOf(found.duplicates).size(), 1U);
        // All three copies are listed, the anchor included.
        EXPECT_EQ(found.duplicates.size(), 3U);
        ASSERT_FALSE(found.observer.progress.empty());
        const ComparisonStats& last = found.observer.progress.back();
        EXPECT_EQ(last.duplicates, 3);
        EXPECT_EQ(last.groups, 1);
        // Space used counts every member, the first copy too: three times 1 MiB.
        EXPECT_EQ(last.spaceUsed, 3U << 20);
        EXPECT_EQ(last.filesScanned, 3);
        EXPECT_EQ(last.totalFiles, 3);
    }
}

// Even an empty list starts the comparison and sends exactly one progress report.
TEST(FindDuplicatesTest, NoFileGivesOneFinalReport)
{
    std::vector<FileEntry> files;
    Found found;
    Find(files, ParametersAt(kAccuracyHigh), found);
    EXPECT_TRUE(found.duplicates.empty());
    EXPECT_EQ(found.observer.comparisonStarted, 1);
    ASSERT_EQ(found.observer.progress.size(), 1U);
    EXPECT_EQ(found.observer.progress[0].filesScanned, 0);
    // The final report gives one remaining second, not zero.
    EXPECT_EQ(found.observer.progress[0].remainingSeconds, 1);
    EXPECT_EQ(found.observer.progress[0].duplicates, 0);
}

TEST(FindDuplicatesTest, YieldsOnlyWithCrashProtection)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(700, 14);
    const std::vector<FileEntry> files{EntryOf(tree.File("a.jpg", x)), EntryOf(tree.File("b.jpg", x))};
    for (const bool isCrashProtection : {false, true}) {
        ScanParameters parameters = ParametersAt(kAccuracyHigh);
        parameters.isCrashProtection = isCrashProtection;
        Found found;
        std::vector<FileEntry> list = files;
        Find(list, parameters, found);
        EXPECT_EQ(GroupsOf(found.duplicates).size(), 1U);
        // The observer's Yield is called only when crash protection is on.
        EXPECT_EQ(found.observer.yields > 0, isCrashProtection);
    }
}

// --- Files that change after collection -----------------------------------------------------

TEST(FindDuplicatesTest, AFileDeletedAfterCollectionEqualsNothing)
{
    const TempTree tree;
    const std::string content = TempTree::Bytes(500, 4);
    const std::string a = tree.File("a.jpg", content);
    const std::string b = tree.File("b.jpg", content);
    const std::vector<FileEntry> files{EntryOf(a), EntryOf(b)};
    // b is deleted after its entry was made, so the entry still claims 500 bytes.
    ASSERT_EQ(::unlink(b.c_str()), 0);
    for (const int accuracy : {kAccuracyLow, kAccuracyHigh}) {
        // a has no partner left, so no group at either accuracy.
        EXPECT_TRUE(GroupsFound(files, ParametersAt(accuracy)).empty()) << "accuracy " << accuracy;
    }
}

struct TruncateCase {
    const char* name;
    int accuracy;
    uint64_t size;
    // Length the file is cut to after its entry was made.
    uint64_t newSize;
};

void PrintTo(const TruncateCase& c, std::ostream* os) { *os << c.name; }

class TruncatedAfterCollection : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncatedAfterCollection, EqualsNothingWhileTheOthersStillGroup)
{
    const TruncateCase c = GetParam();
    const TempTree tree;
    const std::string content = TempTree::Bytes(c.size, 6);
    const std::string a = tree.File("a.jpg", content);
    const std::string b = tree.File("b.jpg", content);
    const std::string t = tree.File("t.jpg", content);
    // Collected a, t, b: ordered t, b, a, so the changed file is the anchor of the run.
    const std::vector<FileEntry> files{EntryOf(a), EntryOf(t), EntryOf(b)};
    // Truncating after EntryOf makes the collected size disagree with the file.
    ASSERT_EQ(::truncate(t.c_str(), static_cast<off_t>(c.newSize)), 0);

    const auto groups = GroupsFound(files, ParametersAt(c.accuracy));
    ASSERT_EQ(groups.size(), 1U);
    // The two untouched copies still group, though the changed file leads their run.
    EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()), (std::set<std::string>{a, b}));
    EXPECT_FALSE(FilesEqual(files[1], files[0], c.accuracy, false));
    EXPECT_FALSE(FilesEqual(files[0], files[1], c.accuracy, false));
    // With only a and t there is nothing left to group.
    EXPECT_TRUE(GroupsFound({files[0], files[1]}, ParametersAt(c.accuracy)).empty());
}

// The cases cut off a sampled last byte at Low, cut a file to empty, cut a file compared whole,
// and cut a sampled file at both accuracies.
INSTANTIATE_TEST_SUITE_P(Cases, TruncatedAfterCollection,
                         ::testing::Values(TruncateCase{"LowSampledLastByte", kAccuracyLow, 1000, 999},
                                           TruncateCase{"LowToEmpty", kAccuracyLow, 1000, 0},
                                           TruncateCase{"HighWhole", kAccuracyHigh, 1000, 999},
                                           TruncateCase{"HighSampled", kAccuracyHigh, 100000, 99999},
                                           TruncateCase{"LowLarge", kAccuracyLow, 2000000, 1999999}),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes every free descriptor when the comparison starts and gives them back only after the
// comparison has waited on its readers a few times: by then every reader has met a full table.
// Told to, it never gives them back while the comparison runs.
class DescriptorThief : public RecordingObserver {
public:
    // yields_ counts up from 1, so -1 is never reached while the comparison runs.
    static constexpr int kNever = -1;

    // By default the descriptors come back on the 20th yield.
    explicit DescriptorThief(int yieldsBeforeGivingBack = 20) : yieldsBeforeGivingBack_(yieldsBeforeGivingBack) {}
    // Closes whatever is still held, so a test that ends early leaves the table as it found it.
    ~DescriptorThief() override { GiveBack(); }

    void OnComparisonStarted() override
    {
        RecordingObserver::OnComparisonStarted();
        // Opens /dev/null until open fails, leaving no free slot under the current soft limit.
        while (true) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            stolen_.push_back(fd);
        }
    }

    void Yield() override
    {
        RecordingObserver::Yield();
        // Pre-increment: giving back happens on exactly the N-th yield.
        if (++yields_ == yieldsBeforeGivingBack_) GiveBack();
    }

    // The most ever held at once; stolen_ itself is empty after each GiveBack.
    std::size_t StolenCount() const { return stolenCount_; }

    void GiveBack()
    {
        // Taking the maximum keeps the count after the list is cleared, so calling GiveBack twice
        // does no harm.
        stolenCount_ = std::max(stolenCount_, stolen_.size());
        for (const int fd : stolen_) ::close(fd);
        stolen_.clear();
    }

private:
    const int yieldsBeforeGivingBack_;
    std::vector<int> stolen_;
    std::size_t stolenCount_ = 0;
    int yields_ = 0;
};

// No descriptor at all is free when the readers start: they wait for one instead of taking the
// files they cannot open for files that differ.
TEST(ShortOfDescriptors, WaitsWhileNoneIsFree)
{
    const TempTree tree;
    std::vector<FileEntry> files;
    // Three sizes with four identical files each, so exactly three groups of four are correct.
    for (int size = 0; size < 3; ++size) {
        const std::string content = TempTree::Bytes(5000 + static_cast<std::size_t>(size), 7 + static_cast<uint32_t>(size));
        for (int k = 0; k < 4; ++k) {
            files.push_back(EntryOf(tree.File("s" + std::to_string(size) + "/f" + std::to_string(k) + ".jpg", content)));
        }
    }

    // A first run fills the sanitizers' type cache: their check of a new thread's type needs two
    // descriptors of its own when the type is not cached yet.
    ASSERT_EQ(GroupsFound(files, ParametersAt(kAccuracyHigh)).size(), 3U);

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // The soft limit drops to at most 256, so the thief's loop ends quickly; the hard limit stays
    // as it was.
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<DuplicateEntry> duplicates;
    {
        // The scope closes any descriptor the thief still holds before the old limit returns.
        DescriptorThief thief;
        ScanControl control;
        ScanClock clock;
        clock.Start();
        ScanParameters parameters = ParametersAt(kAccuracyHigh);
        // Crash protection makes the comparison call Yield, which is where the thief gives the
        // descriptors back.
        parameters.isCrashProtection = true;
        FindDuplicates(files, parameters, control, thief, clock, duplicates);
        // Shows the readers really started against a full table.
        EXPECT_GT(thief.StolenCount(), 0U);
    }
    ::setrlimit(RLIMIT_NOFILE, &old);

    // Groups are checked only after the limit is back, so a failed check cannot leave it lowered.
    const auto groups = GroupsOf(duplicates);
    ASSERT_EQ(groups.size(), 3U);
    for (const auto& group : groups) EXPECT_EQ(group.size(), 4U);
}

// What a comparison did when no descriptor ever came back.
struct Starved {
    // Folders the observer was told the scan failed in.
    std::vector<std::string> scanFailed;
    // The error numbers that came with those failures.
    std::vector<int> errors;
    int prompts = 0;
    int aborting = 0;
    bool isAborted = false;
    bool didWatchdogRing = false;
    std::size_t stolen = 0;
    std::vector<DuplicateEntry> duplicates;
};

// Runs the comparison of files with every free descriptor taken when it starts and none given
// back; a watchdog asks it to stop after stopAfter.
Starved CompareStarved(std::vector<FileEntry> files, std::chrono::milliseconds stopAfter)
{
    // A first run fills the sanitizers' type cache (see WaitsWhileNoneIsFree).
    EXPECT_FALSE(GroupsFound(files, ParametersAt(kAccuracyHigh)).empty());
    // Same lowered soft limit as in WaitsWhileNoneIsFree, restored before return.
    rlimit old {};
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    Starved starved;
    {
        // kNever keeps the table full for the whole comparison.
        DescriptorThief thief(DescriptorThief::kNever);
        ScanControl control;
        ScanClock clock;
        clock.Start();
        ScanParameters parameters = ParametersAt(kAccuracyHigh);
        parameters.isCrashProtection = true;
        {
            // The watchdog's scope covers the comparison, so HasRung tells whether stopAfter
            // passed first.
            const StopWatchdog watchdog(control, stopAfter);
            FindDuplicates(files, parameters, control, thief, clock, starved.duplicates);
            // The thief never gives back on its own, so this call frees the table once the
            // comparison has returned.
            thief.GiveBack();
            starved.didWatchdogRing = watchdog.HasRung();
        }
        // Everything is copied out before thief and control go out of scope.
        starved.scanFailed = thief.scanFailed;
        starved.errors = thief.scanFailedErrors;
        starved.prompts = thief.prompts;
        starved.aborting = thief.aborting;
        starved.isAborted = control.isAborted;
        starved.stolen = thief.StolenCount();
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    return starved;
}

std::vector<FileEntry> ThreeRunsOfFour(const TempTree& tree)
{
    std::vector<FileEntry> files;
    for (int size = 0; size < 3; ++size) {
        // Three sizes, 6000 to 6002 bytes, four copies each, each size with its own seed.
        const std::string content = TempTree::Bytes(6000 + static_cast<std::size_t>(size), 17 + static_cast<uint32_t>(size));
        for (int k = 0; k < 4; ++k) {
            files.push_back(EntryOf(tree.File("s" + std::to_string(size) + "/f" + std::to_string(k) + ".jpg", content)));
        }
    }
    return files;
}

// No descriptor comes back: every reader waits holding none, so the limit is hard. After a few
// seconds the scan fails, as the walk does, and no group is offered as the duplicates.
TEST(ShortOfDescriptors, FailsTheScanWhenNoneComesBack)
{
    const TempTree tree;
    // A minute is far past the give-up time the existing comment describes, so a rung watchdog
    // means the comparison waited for the stop instead.
    const Starved starved = CompareStarved(ThreeRunsOfFour(tree), std::chrono::seconds(60));
    EXPECT_FALSE(starved.didWatchdogRing) << "the comparison waited for a minute";
    EXPECT_GT(starved.stolen, 0U);
    ASSERT_EQ(starved.scanFailed.size(), 1U);
    const std::set<std::string> folders{tree.Path("s0") + "/", tree.Path("s1") + "/", tree.Path("s2") + "/"};
    // The failure is reported for the folder of a file, one of s0 to s2, with a trailing slash.
    EXPECT_TRUE(folders.count(starved.scanFailed[0])) << starved.scanFailed[0];
    // Exactly one failure, with EMFILE, the error of a full descriptor table.
    EXPECT_EQ(starved.errors, std::vector<int>{EMFILE});
    EXPECT_TRUE(starved.isAborted);
    // No prompt: a failed scan is not a stop the user is asked to confirm.
    EXPECT_EQ(starved.prompts, 0);
    EXPECT_EQ(starved.aborting, 1);
    EXPECT_TRUE(starved.duplicates.empty());
}

// A stop request ends the wait at once, before the limit counts as hard: the user stopped the
// scan, it did not fail.
TEST(ShortOfDescriptors, AStopEndsTheWaitAtOnce)
{
    const TempTree tree;
    // 300 milliseconds is short enough that the watchdog rings while the readers still wait.
    const Starved starved = CompareStarved(ThreeRunsOfFour(tree), std::chrono::milliseconds(300));
    EXPECT_TRUE(starved.didWatchdogRing);
    EXPECT_TRUE(starved.scanFailed.empty());
    EXPECT_TRUE(starved.isAborted);
    // The stop is asked once and ends aborted; no failure and no groups.
    EXPECT_EQ(starved.prompts, 1);
    EXPECT_TRUE(starved.duplicates.empty());
}

TEST(FindDuplicatesTest, AFileReplacedByAFifoEqualsNothingAndNothingHangs)
{
    ::alarm(120);  // a read that blocks on the pipe would end the test program here
    const TempTree tree;
    const std::string content = TempTree::Bytes(800, 7);
    const std::string a = tree.File("a.jpg", content);
    const std::string b = tree.File("b.jpg", content);
    const std::string f = tree.File("f.jpg", content);
    // The listed order a, f, b makes f lead the run after ordering, as the existing comment says.
    const std::vector<FileEntry> files{EntryOf(a), EntryOf(f), EntryOf(b)};  // f becomes the anchor
    ASSERT_EQ(::unlink(f.c_str()), 0);
    // f becomes a FIFO with no writer, so a plain open for reading would block.
    ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0);

    for (const int accuracy : {kAccuracyLow, kAccuracyHigh}) {
        const auto groups = GroupsFound(files, ParametersAt(accuracy));
        // a and b still group at both accuracies; the FIFO joins nothing.
        ASSERT_EQ(groups.size(), 1U);
        EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()), (std::set<std::string>{a, b}));
        EXPECT_FALSE(FilesEqual(files[0], files[1], accuracy, false));
    }
    ::alarm(0);
}

TEST(FindDuplicatesTest, AFileReplacedByALinkToItsTwinEqualsNothing)
{
    // The link leads to a copy outside the list, a separate file: a link to a itself would be
    // kept out as a second name of a even if the link were followed.
    const TempTree tree;
    const TempTree outside;
    const std::string content = TempTree::Bytes(800, 8);
    const std::string a = tree.File("a.jpg", content);
    // l first holds other bytes, from seed 12; only its entry's size, 800, carries over to the
    // link.
    const std::string l = tree.File("l.jpg", TempTree::Bytes(800, 12));
    const std::string copy = outside.File("copy.jpg", content);
    const std::vector<FileEntry> files{EntryOf(a), EntryOf(l)};
    ASSERT_EQ(::unlink(l.c_str()), 0);
    // After collection l is a symbolic link to copy.
    ASSERT_EQ(::symlink(copy.c_str(), l.c_str()), 0);
    for (const int accuracy : {kAccuracyLow, kAccuracyHigh}) {
        EXPECT_TRUE(GroupsFound(files, ParametersAt(accuracy)).empty());
        EXPECT_FALSE(FilesEqual(files[0], files[1], accuracy, false));
    }
}

TEST(FindDuplicatesTest, TheSamePathTwiceIsNotItsOwnDuplicate)
{
    const TempTree tree;
    const std::string content = TempTree::Bytes(800, 9);
    const std::string a = tree.File("a.jpg", content);
    const std::string b = tree.File("b.jpg", content);
    // The same path listed twice is one file, so no group.
    EXPECT_TRUE(GroupsFound({EntryOf(a), EntryOf(a)}, ParametersAt(kAccuracyLow)).empty());
    const auto groups = GroupsFound({EntryOf(a), EntryOf(b), EntryOf(a)}, ParametersAt(kAccuracyLow));
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()), (std::set<std::string>{a, b}));
    // With a listed twice, the group still has two members: the second a is not added again.
    EXPECT_EQ(groups[0].size(), 2U);
}

// --- Large and sparse files -----------------------------------------------------------------

void MakeSparse(const std::string& path, uint64_t size, const std::vector<std::pair<uint64_t, char>>& bytes)
{
    // Makes a file of size bytes whose unwritten range reads as zeros; each listed 1-based
    // position gets its byte by pwrite at position - 1, so a 5 GiB file costs almost no disk.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& [position, value] : bytes) {
        ASSERT_EQ(::pwrite(fd, &value, 1, static_cast<off_t>(position - 1)), 1);
    }
    ::close(fd);
}

class SparseFiveGiB : public ::testing::TestWithParam<int> {};

TEST_P(SparseFiveGiB, OnlyTheDecidingBytesBeyondFourGiBCount)
{
    const int accuracy = GetParam();
    const uint64_t size = 5 * kGiB;
    const auto A = static_cast<uint64_t>(accuracy);
    // A sampled position beyond 4 GiB, and its neighbour, which no rule looks at.
    const uint64_t sampled = SampledPosition(size, A, (9 * A) / 10);
    ASSERT_GT(sampled, 4 * kGiB);
    // The next byte; the asserts below confirm it is not a deciding position.
    const uint64_t unsampled = sampled + 1;
    const std::vector<uint64_t> positions = DecidingPositions(size, accuracy);
    ASSERT_NE(std::find(positions.begin(), positions.end(), sampled), positions.end());
    ASSERT_EQ(std::find(positions.begin(), positions.end(), unsampled), positions.end());

    const TempTree tree;
    // All four files share these bytes, so each differs from a and b at most in the one added
    // byte.
    const std::vector<std::pair<uint64_t, char>> header{{1, 'J'}, {2, 'P'}, {size, 'Z'}};
    auto with = [&](uint64_t position) {
        auto bytes = header;
        bytes.emplace_back(position, '!');
        return bytes;
    };
    MakeSparse(tree.Path("a.jpg"), size, header);
    MakeSparse(tree.Path("b.jpg"), size, header);
    MakeSparse(tree.Path("sampled.jpg"), size, with(sampled));
    MakeSparse(tree.Path("unsampled.jpg"), size, with(unsampled));
    // sampled.jpg is listed first, yet its deciding difference keeps it out of the group.
    const std::vector<FileEntry> files{EntryOf(tree.Path("sampled.jpg")), EntryOf(tree.Path("a.jpg")),
                                       EntryOf(tree.Path("unsampled.jpg")), EntryOf(tree.Path("b.jpg"))};
    // Confirms the sparse file really has the full 5 GiB length.
    ASSERT_EQ(files[0].size, size);

    const auto groups = GroupsFound(files, ParametersAt(accuracy));
    ASSERT_EQ(groups.size(), 1U);
    // unsampled.jpg groups with the unchanged files, since its changed byte is never read.
    EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()),
              (std::set<std::string>{tree.Path("a.jpg"), tree.Path("b.jpg"), tree.Path("unsampled.jpg")}));
}

INSTANTIATE_TEST_SUITE_P(Accuracies, SparseFiveGiB, ::testing::Values(kAccuracyLow, kAccuracyHigh));

// The comparison of two open files that the file commands use agrees with the reference test:
// a byte at a deciding position separates two files, a byte elsewhere does not.
TEST(DecidingBytesEqualTest, AgreesWithTheReferenceAtEveryAccuracy)
{
    const TempTree tree;
    for (const int accuracy : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
        // 40 bytes lie below every accuracy, 4999 near Moderate, 3 MiB is sampled at all three.
        for (const uint64_t size : {uint64_t{40}, uint64_t{4999}, uint64_t{3} << 20}) {
            const std::string content = TempTree::Bytes(size, 7);
            const std::string base = tree.File("base.jpg", content);
            const std::vector<uint64_t> positions = DecidingPositions(size, accuracy);
            const std::set<uint64_t> deciding(positions.begin(), positions.end());
            uint64_t unsampled = 0;
            // The highest position that is not deciding, found from the end; it stays 0 when every
            // byte decides, and that position is skipped below.
            for (uint64_t p = size; p > 0 && unsampled == 0; --p) {
                if (deciding.count(p) == 0) unsampled = p;
            }
            // Changes byte 1, the last listed position, the middle listed one, and the
            // non-deciding byte in turn.
            for (const uint64_t position : {uint64_t{1}, positions.back(), positions[positions.size() / 2], unsampled}) {
                if (position == 0) continue;
                std::string changed = content;
                // Bitwise NOT always yields a different byte.
                changed[position - 1] = static_cast<char>(~changed[position - 1]);
                const std::string other = tree.File("other.jpg", changed);
                const int a = ::open(base.c_str(), O_RDONLY | O_CLOEXEC);
                const int b = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
                // DecidingBytesEqual on open descriptors must agree with FilesEqual on paths.
                EXPECT_EQ(DecidingBytesEqual(a, b, size, accuracy), FilesEqual(EntryOf(base), EntryOf(other), accuracy, false))
                    << "accuracy " << accuracy << " size " << size << " byte " << position;
                // It must also agree with the model: equal exactly when the changed byte does not
                // decide.
                EXPECT_EQ(DecidingBytesEqual(a, b, size, accuracy), deciding.count(position) == 0);
                ::close(a);
                ::close(b);
            }
            // A file that ends early cannot be read at its last deciding byte.
            const std::string shorter = tree.File("short.jpg", content.substr(0, size - 1));
            const int a = ::open(base.c_str(), O_RDONLY | O_CLOEXEC);
            const int b = ::open(shorter.c_str(), O_RDONLY | O_CLOEXEC);
            // The last deciding byte cannot be read from the shorter file, so the pair is not
            // equal.
            EXPECT_FALSE(DecidingBytesEqual(a, b, size, accuracy));
            ::close(a);
            ::close(b);
        }
    }
}

TEST(FindDuplicatesTest, SizesThatSinglePrecisionWouldMergeNeverGroup)
{
    const TempTree tree;
    // All three files are zeros throughout, so only their lengths tell them apart.
    MakeSparse(tree.Path("one.jpg"), (1ULL << 24) + 1, {});
    // 2^24 + 1 and 2^24 + 2 lie past 2^24, beyond which a single-precision float no longer holds
    // every integer; they must stay apart.
    MakeSparse(tree.Path("two.jpg"), (1ULL << 24) + 2, {});
    MakeSparse(tree.Path("same.jpg"), (1ULL << 24) + 1, {});
    const std::vector<FileEntry> files{EntryOf(tree.Path("one.jpg")), EntryOf(tree.Path("two.jpg"))};
    for (const int accuracy : {kAccuracyLow, kAccuracyHigh}) {
        // The two sizes differ, so the files never group at either accuracy.
        EXPECT_TRUE(GroupsFound(files, ParametersAt(accuracy)).empty());
        EXPECT_FALSE(FilesEqual(files[0], files[1], accuracy, false));
    }
    // The control: two files of the very same length and content group.
    EXPECT_EQ(GroupsFound({files[0], EntryOf(tree.Path("same.jpg")), files[1]}, ParametersAt(kAccuracyLow)).size(), 1U);
}

// --- Stop prompt ----------------------------------------------------------------------------

// Listed larger size first, as a walk may find them, so that only the ordering puts them by size.
std::vector<FileEntry> TwoGroupsFixture(const TempTree& tree)
{
    // 100 and 200 bytes with different seeds give two groups of two once ordered.
    const std::string x = TempTree::Bytes(100, 10);
    const std::string y = TempTree::Bytes(200, 11);
    return {EntryOf(tree.File("y1.jpg", y)), EntryOf(tree.File("x1.jpg", x)), EntryOf(tree.File("y2.jpg", y)),
            EntryOf(tree.File("x2.jpg", x))};
}

bool IsOrderedBySize(const std::vector<FileEntry>& files)
{
    // Checks only that sizes do not fall along the list.
    return std::is_sorted(files.begin(), files.end(),
                          [](const FileEntry& a, const FileEntry& b) { return a.size < b.size; });
}

TEST(FindDuplicatesStopTest, YesAtTheFirstCheckpointEndsAborted)
{
    const TempTree tree;
    std::vector<FileEntry> files = TwoGroupsFixture(tree);
    Found found;
    // The stop is already requested when the comparison begins, so the first checkpoint asks.
    found.control.isStopRequested = true;
    found.observer.answerYes = true;
    Find(files, ParametersAt(kAccuracyLow), found);
    EXPECT_EQ(found.observer.prompts, 1);
    EXPECT_TRUE(found.control.isAborted);
    // The request flag is cleared once it has been answered.
    EXPECT_FALSE(found.control.isStopRequested);
    EXPECT_EQ(found.observer.aborting, 1);
    EXPECT_TRUE(found.duplicates.empty());
    // The files are ordered by size all the same.
    EXPECT_TRUE(IsOrderedBySize(files));
}

TEST(FindDuplicatesStopTest, NoGoesOn)
{
    const TempTree tree;
    std::vector<FileEntry> files = TwoGroupsFixture(tree);
    Found found;
    found.control.isStopRequested = true;
    found.observer.answerYes = false;
    Find(files, ParametersAt(kAccuracyLow), found);
    EXPECT_EQ(found.observer.prompts, 1);
    EXPECT_FALSE(found.control.isAborted);
    EXPECT_FALSE(found.control.isStopRequested);
    EXPECT_EQ(found.observer.aborting, 0);
    // Answering no lets the comparison go on and find both groups.
    EXPECT_EQ(GroupsOf(found.duplicates).size(), 2U);
}

TEST(FindDuplicatesStopTest, AbortedDuringCollectionOrdersButComparesNothing)
{
    const TempTree tree;
    std::vector<FileEntry> files = TwoGroupsFixture(tree);
    Found found;
    // An abort already set during collection: the comparison is never started and nothing is
    // asked.
    found.control.isAborted = true;
    found.control.isStopRequested = true;
    Find(files, ParametersAt(kAccuracyLow), found);
    EXPECT_EQ(found.observer.prompts, 0);
    EXPECT_EQ(found.observer.aborting, 1);
    EXPECT_EQ(found.observer.comparisonStarted, 0);
    // The pending stop request is cleared without a prompt.
    EXPECT_FALSE(found.control.isStopRequested);
    EXPECT_TRUE(found.duplicates.empty());
    EXPECT_TRUE(IsOrderedBySize(files));
}

TEST(FindDuplicatesStopTest, AStopRequestedDuringTheComparisonIsSeenAtTheNextCheckpoint)
{
    const TempTree tree;
    std::vector<FileEntry> files = TwoGroupsFixture(tree);
    Found found;
    found.observer.answerYes = true;
    // The request arrives while the first run is being reported.
    struct StopOnProgress : RecordingObserver {
        // Set before the run; the observer raises the request on the control the comparison reads.
        ScanControl* control = nullptr;
        void OnComparisonProgress(const ComparisonStats& stats) override
        {
            RecordingObserver::OnComparisonProgress(stats);
            // Set on every report; the first report comes after the smaller run, x, has been
            // grouped.
            control->isStopRequested = true;
        }
    } observer;
    observer.control = &found.control;
    ScanClock clock;
    clock.Start();
    FindDuplicates(files, ParametersAt(kAccuracyLow), found.control, observer, clock, found.duplicates);
    EXPECT_EQ(observer.prompts, 1);
    EXPECT_TRUE(found.control.isAborted);
    EXPECT_EQ(observer.aborting, 1);
    // The first group was finished before the checkpoint; the second was never compared.
    EXPECT_EQ(GroupsOf(found.duplicates).size(), 1U);
}

// The main thread waits for the workers that read a run; a stop must be heard in that wait, not
// only once the run is read. The hook sets the request at a yield inside the wait of the first run.
TEST(FindDuplicatesStopTest, ARequestWhileARunIsReadIsAskedInTheWait)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(32 * 1024, 14);
    std::vector<FileEntry> files;
    // One run of a thousand identical 32 KiB files, long enough that reading it spans waits.
    for (int k = 0; k < 1000; ++k) files.push_back(EntryOf(tree.File("run/f" + std::to_string(k) + ".jpg", x)));

    Found found;
    struct StopInTheWait : RecordingObserver {
        ScanControl* control = nullptr;
        const std::vector<DuplicateEntry>* duplicates = nullptr;
        void Yield() override
        {
            RecordingObserver::Yield();
            // The stop is raised only while no group exists yet, so it lands inside the wait of
            // the first run.
            if (duplicates->empty()) control->isStopRequested = true;
        }
    } observer;
    observer.control = &found.control;
    observer.duplicates = &found.duplicates;
    ScanParameters parameters = ParametersAt(kAccuracyHigh);
    // Crash protection turns on the Yield calls that carry the hook.
    parameters.isCrashProtection = true;
    ScanClock clock;
    clock.Start();
    FindDuplicates(files, parameters, found.control, observer, clock, found.duplicates);
    // With no prompt at all the run finished before any yield, and the case cannot be exercised.
    if (observer.prompts == 0) GTEST_SKIP() << "the run was read before the first wait";
    EXPECT_EQ(observer.prompts, 1);
    EXPECT_TRUE(found.control.isAborted);
    // The run read before the stop is not offered as duplicates.
    EXPECT_TRUE(found.duplicates.empty());
}

// --- The groups are exactly the classes of equal files ---------------------------------------

// Files of one size per tree, with planted copies and single-byte changes at chosen places.
class RandomTree {
public:
    RandomTree(const TempTree& tree, int accuracy, uint32_t seed) : tree_(tree), accuracy_(accuracy), random_(seed) {}

    // One family: a base content of size bytes, one to four variants of it, one to three copies of
    // each variant.
    void AddSizeFamily(uint64_t size)
    {
        const std::string base = TempTree::Bytes(size, static_cast<uint32_t>(random_()));
        const int variants = 1 + static_cast<int>(random_() % 4);
        for (int v = 0; v < variants; ++v) {
            const std::string content = Variant(base, size);
            const int copies = 1 + static_cast<int>(random_() % 3);
            for (int c = 0; c < copies; ++c) Add(content);
        }
    }

    // files in a shuffled collection order.
    std::vector<FileEntry> Files()
    {
        // Files() shuffles with the shared generator, so each call gives a new order and advances
        // the stream.
        std::vector<FileEntry> files = files_;
        std::shuffle(files.begin(), files.end(), random_);
        return files;
    }

    // at() throws for a path not made by this tree.
    const std::string& ContentOf(const std::string& path) const { return contents_.at(path); }

private:
    std::string Variant(const std::string& base, uint64_t size)
    {
        const auto A = static_cast<uint64_t>(accuracy_);
        // When D' exceeds the size every byte decides and there are no samples past a prefix.
        const bool isSampled = A <= size;
        // Two of eight cases keep the base unchanged, so copies from different variants often
        // match.
        switch (random_() % 8) {
            case 0:
            case 1: return base;
            case 2: return WithByteChanged(base, 1);
            // Changes the first, the middle and the last byte; (size + 1) / 2 is 1 for a one-byte
            // file.
            case 3: return WithByteChanged(base, (size + 1) / 2);
            case 4: return WithByteChanged(base, size);
            case 5:  // a sampled byte beyond the first D'
            case 6:  // a byte beyond the first D' that no rule looks at
            {
                // With every byte deciding, any byte will do.
                if (!isSampled) return WithByteChanged(base, 1 + random_() % size);
                const bool wantDecided = random_() % 2 == 0;
                const std::vector<uint64_t> positions = ExpectedPositions(size, accuracy_);
                const std::set<uint64_t> decided(positions.begin(), positions.end());
                std::vector<uint64_t> pool;
                if (wantDecided) {
                    // Samples past the first D' bytes, taken from the model.
                    for (const uint64_t p : decided) {
                        if (p > A) pool.push_back(p);
                    }
                } else if (size > A) {
                    // Tries up to 64 random bytes past the prefix for one no rule reads; near full
                    // coverage there may be none.
                    for (int attempt = 0; attempt < 64 && pool.empty(); ++attempt) {
                        const uint64_t p = A + 1 + random_() % (size - A);
                        if (decided.count(p) == 0) pool.push_back(p);
                    }
                }
                // With nothing found, as at size equal to D', the last byte is changed, which
                // always decides.
                if (pool.empty()) return WithByteChanged(base, size);
                return WithByteChanged(base, pool[random_() % pool.size()]);
            }
            // A fresh content of the same size, unrelated to the base.
            default: return TempTree::Bytes(size, static_cast<uint32_t>(random_()));
        }
    }

    void Add(const std::string& content)
    {
        // Files spread over four folders; count_ keeps each name unique.
        const std::string path = tree_.File("d" + std::to_string(random_() % 4) + "/f" + std::to_string(count_++) + ".jpg", content);
        // The size is the content's length, matching the file just written.
        files_.push_back(FileEntry{path, content.size()});
        contents_[path] = content;
    }

    const TempTree& tree_;
    int accuracy_;
    std::mt19937 random_;
    int count_ = 0;
    std::vector<FileEntry> files_;
    std::map<std::string, std::string> contents_;
};

// The model's equality: the bytes match at every deciding position. Both strings are assumed to
// have one length.
bool EqualAtPositions(const std::string& a, const std::string& b, int accuracy)
{
    for (const uint64_t p : ExpectedPositions(a.size(), accuracy)) {
        if (a[p - 1] != b[p - 1]) return false;
    }
    return true;
}

// The anchor rule over the ordered list: each file not yet in a group takes every later file
// that FilesEqual calls equal and that is not yet in a group.
std::vector<DuplicateEntry> ReferenceGroups(const std::vector<FileEntry>& ordered, int accuracy, const RandomTree& source)
{
    std::vector<DuplicateEntry> expected;
    std::vector<bool> grouped(ordered.size(), false);
    int64_t group = 0;
    // Relies on the list already being ordered by size, which Find has done in place.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (grouped[i]) continue;
        std::vector<std::size_t> members{i};
        // Only later files of the same size, which follow directly in that order, are candidates.
        for (std::size_t j = i + 1; j < ordered.size() && ordered[j].size == ordered[i].size; ++j) {
            if (grouped[j]) continue;
            const bool isEqual = FilesEqual(ordered[i], ordered[j], accuracy, false);
            // FilesEqual is checked against the model for every pair compared.
            EXPECT_EQ(isEqual, EqualAtPositions(source.ContentOf(ordered[i].path), source.ContentOf(ordered[j].path), accuracy))
                << ordered[i].path << " vs " << ordered[j].path;
            if (isEqual) members.push_back(j);
        }
        // A file with no equal partner forms no group and takes no group number.
        if (members.size() < 2) continue;
        for (const std::size_t m : members) {
            grouped[m] = true;
            // Members are listed in list order, the anchor first, numbered from 0 in the order
            // anchors are met.
            expected.push_back(DuplicateEntry{ordered[m].path, ordered[m].size, group});
        }
        ++group;
    }
    return expected;
}

struct TreeCase {
    int accuracy;
    uint32_t seed;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << "accuracy " << c.accuracy << " seed " << c.seed; }

class GroupsAreClasses : public ::testing::TestWithParam<TreeCase> {};

TEST_P(GroupsAreClasses, OnRandomTrees)
{
    const TreeCase c = GetParam();
    const TempTree tree;
    RandomTree source(tree, c.accuracy, c.seed);
    // A second generator on the same seed picks the family sizes; sizes may repeat, putting two
    // unrelated families in one run.
    std::mt19937 random(c.seed);
    const std::vector<uint64_t> sizes{1,     2,     49,    50,    51,    100,   101,    4095,   4096,
                                      4097,  5000,  5001,  8200,  29999, 30000, 30001,  61000,  400000, 2000000};
    for (int family = 0; family < 6; ++family) source.AddSizeFamily(sizes[random() % sizes.size()]);

    std::vector<FileEntry> files = source.Files();
    Found found;
    // Find reorders files, and ReferenceGroups below works on that same order.
    Find(files, ParametersAt(c.accuracy), found);
    const std::vector<DuplicateEntry> expected = ReferenceGroups(files, c.accuracy, source);

    ASSERT_EQ(found.duplicates.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(found.duplicates[k].path, expected[k].path) << "entry " << k;
        EXPECT_EQ(found.duplicates[k].group, expected[k].group) << "entry " << k;
        EXPECT_EQ(found.duplicates[k].size, expected[k].size) << "entry " << k;
    }
    // The figures the observer saw last are those of the duplicates.
    ASSERT_FALSE(found.observer.progress.empty());
    const ComparisonStats& last = found.observer.progress.back();
    uint64_t space = 0;
    for (const DuplicateEntry& e : found.duplicates) space += e.size;
    EXPECT_EQ(last.duplicates, static_cast<int64_t>(found.duplicates.size()));
    // Groups are numbered from 0, so their count is the last number plus one.
    EXPECT_EQ(last.groups, found.duplicates.empty() ? 0 : found.duplicates.back().group + 1);
    EXPECT_EQ(last.spaceUsed, space);
    EXPECT_EQ(last.filesScanned, static_cast<int64_t>(files.size()));
    EXPECT_EQ(last.totalFiles, static_cast<int64_t>(files.size()));
}

std::vector<TreeCase> TreeCases()
{
    std::vector<TreeCase> cases;
    for (const int accuracy : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
        // Sixteen seeds per accuracy, 48 cases in all.
        for (uint32_t seed = 1; seed <= 16; ++seed) cases.push_back(TreeCase{accuracy, seed * 7919});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Trees, GroupsAreClasses, ::testing::ValuesIn(TreeCases()),
                         [](const auto& info) {
                             // Names such as Accuracy50Seed7919 need the numbers spelled out,
                             // since test names must be identifiers.
                             return "Accuracy" + std::to_string(info.param.accuracy) + "Seed" + std::to_string(info.param.seed);
                         });

// Files whose pages are not in memory are asked of the disk before they are read; the groups must
// be those of the same files read from memory.
void DropFromPageCache(const std::vector<FileEntry>& files)
{
    // A file that cannot be opened is skipped. fdatasync first writes any dirty pages, which
    // POSIX_FADV_DONTNEED leaves in memory, so the later reads come from the disk.
    for (const FileEntry& file : files) {
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

TEST(FindDuplicatesTest, FilesReadFromTheDiskGroupAsFromMemory)
{
    for (const int accuracy : {kAccuracyLow, kAccuracyHigh}) {
        for (const uint32_t seed : {11U, 23U, 37U}) {
            const TempTree tree;
            RandomTree source(tree, accuracy, seed);
            // Sizes around one 4096-byte page and larger ones, all families in one tree.
            for (const uint64_t size : {4095U, 4097U, 30001U, 61000U, 400000U}) source.AddSizeFamily(size);
            std::vector<FileEntry> files = source.Files();
            DropFromPageCache(files);
            Found found;
            Find(files, ParametersAt(accuracy), found);
            // The reference uses FilesEqual after the comparison, when the pages may be back in
            // memory.
            const std::vector<DuplicateEntry> expected = ReferenceGroups(files, accuracy, source);
            ASSERT_EQ(found.duplicates.size(), expected.size()) << "accuracy " << accuracy << " seed " << seed;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(found.duplicates[k].path, expected[k].path);
                EXPECT_EQ(found.duplicates[k].group, expected[k].group);
            }
        }
    }
}

// The files as the walk records them: with the identity and times a memory of scans keys on.
std::vector<FileEntry> AsWalked(std::vector<FileEntry> files)
{
    for (FileEntry& file : files) {
        struct stat st {};
        EXPECT_EQ(::stat(file.path.c_str(), &st), 0);
        // The identity is device and inode from stat, with its flag set.
        file.identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
        // Times in nanoseconds: seconds times 10^9 plus the nanosecond part.
        file.modifiedNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        file.changedNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    }
    return files;
}

// A scan that fills a memory, and the next one that takes everything from it, group as the
// reference does.
TEST(FindDuplicatesTest, ScansThatRememberGroupAsScansThatDoNot)
{
    const std::vector<uint64_t> sizes{1, 49, 51, 4095, 4097, 5001, 29999, 30001, 61000, 400000};
    for (const int accuracy : {kAccuracyLow, kAccuracyModerate, kAccuracyHigh}) {
        for (const uint32_t seed : {5U, 17U, 29U, 41U}) {
            const TempTree tree;
            const TempTree cache;
            RandomTree source(tree, accuracy, seed);
            std::mt19937 random(seed);
            for (int family = 0; family < 6; ++family) source.AddSizeFamily(sizes[random() % sizes.size()]);
            // Entries carry identity and times, which plain EntryOf leaves unset.
            std::vector<FileEntry> files = AsWalked(source.Files());
            for (int round = 0; round < 2; ++round) {
                ScanParameters parameters = ParametersAt(accuracy);
                // Each round opens a new store on the same folder, so the second round can only
                // take what the first left on disk.
                parameters.memory = std::make_shared<ContentStore>(cache.Root());
                Found found;
                Find(files, parameters, found);
                // Finish is called with the scanned files once the comparison has ended.
                parameters.memory->Finish({}, files);
                // Both rounds must match the reference over the same ordered list.
                const std::vector<DuplicateEntry> expected = ReferenceGroups(files, accuracy, source);
                ASSERT_EQ(found.duplicates.size(), expected.size())
                    << "accuracy " << accuracy << " seed " << seed << " round " << round;
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    EXPECT_EQ(found.duplicates[k].path, expected[k].path);
                    EXPECT_EQ(found.duplicates[k].group, expected[k].group);
                }
            }
        }
    }
}

// A run of many files of one size, more than are kept open at once, split into a few classes.
TEST(FindDuplicatesTest, ALongRunOfOneSizeSplitsIntoItsClasses)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(6000, 12);
    const std::vector<std::string> contents{x, WithByteChanged(x, 1), WithByteChanged(x, 6000), WithByteChanged(x, 3000)};
    std::vector<FileEntry> files;
    std::map<std::string, std::size_t> kindOf;
    for (int k = 0; k < 300; ++k) {
        // (k * 7) % 4 cycles 0, 3, 2, 1, so each of the four contents gets 75 files.
        const std::size_t kind = static_cast<std::size_t>((k * 7) % 4);
        const std::string path = tree.File("run/f" + std::to_string(k) + ".jpg", contents[kind]);
        files.push_back(EntryOf(path));
        kindOf[path] = kind;
    }
    Found found;
    Find(files, ParametersAt(kAccuracyHigh), found);
    const auto groups = GroupsOf(found.duplicates);
    // Four classes: the base and changes at the first, last and middle byte.
    ASSERT_EQ(groups.size(), 4U);
    std::size_t total = 0;
    for (const auto& group : groups) {
        total += group.size();
        for (const std::string& path : group) EXPECT_EQ(kindOf[path], kindOf[group[0]]);
    }
    // Every file belongs to a group, 300 in all.
    EXPECT_EQ(total, 300U);
}

struct DescriptorCase {
    const char* name;
    // Number of runs, one per size.
    int sizes;         // runs, one per size
    int filesPerSize;  // identical files of each size
    // Soft limit for open descriptors during the comparison.
    rlim_t limit;      // open descriptors allowed
    // The accuracy under test.
    int accuracy;      // Low reads these files in two chunks, keeping them open in between
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class ShortOfDescriptors : public ::testing::TestWithParam<DescriptorCase> {};

// The comparison keeps files of a run open between reads, on several workers at once; when
// descriptors run short it must still find every duplicate (a file it could not open is not a
// file that differs).
TEST_P(ShortOfDescriptors, StillFindsEveryDuplicate)
{
    const DescriptorCase c = GetParam();
    const TempTree tree;
    std::vector<FileEntry> files;
    for (int size = 0; size < c.sizes; ++size) {
        // Sizes from 9000 bytes up, each with its own seed, so every size forms one class.
        const std::string content = TempTree::Bytes(9000 + static_cast<std::size_t>(size), 13 + static_cast<uint32_t>(size));
        for (int k = 0; k < c.filesPerSize; ++k) {
            files.push_back(EntryOf(tree.File("s" + std::to_string(size) + "/f" + std::to_string(k) + ".jpg", content)));
        }
    }

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // The soft limit is set to the case's value directly.
    low.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    Found found;
    Find(files, ParametersAt(c.accuracy), found);
    ::setrlimit(RLIMIT_NOFILE, &old);

    const auto groups = GroupsOf(found.duplicates);
    // Every size must yield one group holding all its files, whatever the limit.
    ASSERT_EQ(groups.size(), static_cast<std::size_t>(c.sizes));
    for (const auto& group : groups) EXPECT_EQ(group.size(), static_cast<std::size_t>(c.filesPerSize));
}

// OneLongRun has 200 files against 96 descriptors; ManyRunsAtOnce has 12 runs of 220 files against
// 150 at Low.
INSTANTIATE_TEST_SUITE_P(Cases, ShortOfDescriptors,
                         ::testing::Values(DescriptorCase{"OneLongRun", 1, 200, 96, kAccuracyHigh},
                                           DescriptorCase{"ManyRunsAtOnce", 12, 220, 150, kAccuracyLow}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallowmere
