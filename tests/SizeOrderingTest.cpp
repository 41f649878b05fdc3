#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scan/ScanClock.h"
#include "scan/SizeOrdering.h"

namespace tallowmere {
namespace {

// The plain procedure, step by step: the order of equal sizes it leaves is what Sort must give.
int64_t PlainPartition(std::vector<FileEntry>& files, int64_t first, int64_t last)
{
    const uint64_t x = files[first].size;
    int64_t i = first;
    int64_t j = last;
    while (i < j) {
        while (files[i].size <= x && i < last) i = i + 1;
        while (files[j].size > x) j = j - 1;
        if (i < j) std::swap(files[i], files[j]);
    }
    std::swap(files[first], files[j]);
    return j;
}

void PlainSort(std::vector<FileEntry>& files, int64_t first, int64_t last)
{
    if (first < last) {
        const int64_t p = PlainPartition(files, first, last);
        PlainSort(files, first, p - 1);
        PlainSort(files, p + 1, last);
    }
}

// Entries carry their collection index in the path, so permutations can be compared.
std::vector<FileEntry> EntriesOf(const std::vector<uint64_t>& sizes)
{
    std::vector<FileEntry> files;
    for (std::size_t k = 0; k < sizes.size(); ++k) files.push_back(FileEntry{std::to_string(k), sizes[k]});
    return files;
}

std::vector<std::string> Ids(const std::vector<FileEntry>& files)
{
    std::vector<std::string> ids;
    for (const FileEntry& f : files) ids.push_back(f.path);
    return ids;
}

std::vector<std::string> SortedIds(const std::vector<uint64_t>& sizes)
{
    std::vector<FileEntry> files = EntriesOf(sizes);
    const ScanClock clock;
    Sort(files, 0, static_cast<int64_t>(files.size()) - 1, clock);
    return Ids(files);
}

std::vector<std::string> PlainSortedIds(const std::vector<uint64_t>& sizes)
{
    std::vector<FileEntry> files = EntriesOf(sizes);
    PlainSort(files, 0, static_cast<int64_t>(files.size()) - 1);
    return Ids(files);
}

struct RandomShape {
    const char* name;
    uint64_t maxKey;  // keys drawn from 0..maxKey
    std::size_t maxCount;
    int trials;
};

void PrintTo(const RandomShape& shape, std::ostream* os) { *os << shape.name; }

class SortMatchesPlainProcedure : public ::testing::TestWithParam<RandomShape> {};

TEST_P(SortMatchesPlainProcedure, OnRandomInputs)
{
    const RandomShape shape = GetParam();
    std::mt19937_64 random(20261212 + shape.maxKey);
    for (int trial = 0; trial < shape.trials; ++trial) {
        const std::size_t count = random() % (shape.maxCount + 1);
        std::vector<uint64_t> sizes(count);
        for (uint64_t& size : sizes) size = random() % (shape.maxKey + 1);
        ASSERT_EQ(SortedIds(sizes), PlainSortedIds(sizes)) << "trial " << trial << " with " << count << " entries";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SortMatchesPlainProcedure,
                         ::testing::Values(RandomShape{"TwoKeys", 1, 12, 3000}, RandomShape{"ThreeKeys", 2, 20, 3000},
                                           RandomShape{"FewKeys", 4, 40, 3000}, RandomShape{"SomeKeys", 15, 80, 2000},
                                           RandomShape{"WideKeys", UINT64_MAX - 1, 60, 2000},
                                           RandomShape{"LargeFewKeys", 3, 3000, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortTest, PartitionMatchesPlainStepOnSubranges)
{
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::size_t count = 2 + random() % 30;
        std::vector<uint64_t> sizes(count);
        for (uint64_t& size : sizes) size = random() % 4;
        const int64_t first = static_cast<int64_t>(random() % count);
        const int64_t last = first + static_cast<int64_t>(random() % (count - static_cast<std::size_t>(first)));
        std::vector<FileEntry> mine = EntriesOf(sizes);
        std::vector<FileEntry> plain = EntriesOf(sizes);
        ASSERT_EQ(Partition(mine, first, last), PlainPartition(plain, first, last)) << "trial " << trial;
        ASSERT_EQ(Ids(mine), Ids(plain)) << "trial " << trial;
    }
}

TEST(SortTest, SortOfASubrangeLeavesTheRestAlone)
{
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 1000; ++trial) {
        const std::size_t count = 1 + random() % 40;
        std::vector<uint64_t> sizes(count);
        for (uint64_t& size : sizes) size = random() % 3;
        const int64_t first = static_cast<int64_t>(random() % count);
        const int64_t last = first + static_cast<int64_t>(random() % (count - static_cast<std::size_t>(first)));
        std::vector<FileEntry> mine = EntriesOf(sizes);
        std::vector<FileEntry> plain = EntriesOf(sizes);
        Sort(mine, first, last, ScanClock{});
        PlainSort(plain, first, last);
        ASSERT_EQ(Ids(mine), Ids(plain)) << "trial " << trial;
    }
}

struct FixedCase {
    const char* name;
    std::vector<uint64_t> sizes;
    std::vector<std::string> expected;  // ids after sorting
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class SortFixedCases : public ::testing::TestWithParam<FixedCase> {};

TEST_P(SortFixedCases, GiveTheKnownOrder)
{
    EXPECT_EQ(SortedIds(GetParam().sizes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortFixedCases,
    ::testing::Values(
        FixedCase{"ThreeOneTwo", {3, 1, 2}, {"1", "2", "0"}},
        // A, B, C of one size come out B, C, A.
        FixedCase{"OneSizeABC", {7, 7, 7}, {"1", "2", "0"}},
        // X1, Y1, X2, Y2 of one size come out Y1, X2, Y2, X1.
        FixedCase{"OneSizeFour", {5, 5, 5, 5}, {"1", "2", "3", "0"}}, FixedCase{"Empty", {}, {}},
        FixedCase{"One", {42}, {"0"}},
        // Exact 64-bit keys: neighbours above 2^24 stay apart, sizes above 4 GiB keep their place.
        FixedCase{"Above16MiB", {(1ULL << 24) + 2, (1ULL << 24) + 1, (1ULL << 24) + 2, (1ULL << 24) + 1},
                  PlainSortedIds({(1ULL << 24) + 2, (1ULL << 24) + 1, (1ULL << 24) + 2, (1ULL << 24) + 1})},
        FixedCase{"Above4GiB", {(1ULL << 32) + 5, 3, 1ULL << 32, 1ULL << 33, 1, (5ULL << 30)}, {"4", "1", "2", "0", "5", "3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SortTest, ExactKeysAbove16MiBAreOrderedNotMerged)
{
    const std::vector<uint64_t> sizes{(1ULL << 24) + 2, (1ULL << 24) + 1, (1ULL << 24) + 2, (1ULL << 24) + 1};
    std::vector<FileEntry> files = EntriesOf(sizes);
    Sort(files, 0, 3, ScanClock{});
    EXPECT_EQ(files[0].size, (1ULL << 24) + 1);
    EXPECT_EQ(files[1].size, (1ULL << 24) + 1);
    EXPECT_EQ(files[2].size, (1ULL << 24) + 2);
    EXPECT_EQ(files[3].size, (1ULL << 24) + 2);
}

TEST(SortTest, ManyEntriesOfOneSizeEndRotatedByOne)
{
    constexpr std::size_t kCount = 900000;
    std::vector<FileEntry> files(kCount);
    for (std::size_t k = 0; k < kCount; ++k) files[k] = FileEntry{std::to_string(k), 123};
    Sort(files, 0, static_cast<int64_t>(kCount) - 1, ScanClock{});
    // a1 .. a(n-1), a0
    for (std::size_t k = 0; k + 1 < kCount; ++k) ASSERT_EQ(files[k].path, std::to_string(k + 1)) << "at " << k;
    EXPECT_EQ(files[kCount - 1].path, "0");
}

TEST(SortTest, SmallRotationMatchesPlainProcedure)
{
    for (std::size_t count = 0; count < 40; ++count) {
        const std::vector<uint64_t> sizes(count, 9);
        ASSERT_EQ(SortedIds(sizes), PlainSortedIds(sizes)) << count << " entries";
    }
}

// Many equal keys mixed with a few others: the long one-size chains sit inside bigger ranges.
TEST(SortTest, LargeMixedInputMatchesPlainProcedure)
{
    std::mt19937_64 random(99);
    std::vector<uint64_t> sizes(20000);
    for (uint64_t& size : sizes) size = random() % 10 == 0 ? random() % 50 : 25;
    EXPECT_EQ(SortedIds(sizes), PlainSortedIds(sizes));
}

// Photo-like trees: sizes spread widely, with copies sharing a size. The bounded ordering must
// leave the order of the partition steps untouched there.
TEST(SortTest, PhotoLikeSizesKeepTheOrderOfThePartitionSteps)
{
    std::mt19937_64 random(2024);
    for (int trial = 0; trial < 5; ++trial) {
        std::vector<uint64_t> sizes;
        for (std::size_t k = 0; k < 100000; ++k) {
            const bool isCopy = k > 0 && random() % 20 == 0;
            sizes.push_back(isCopy ? sizes[random() % k] : 10000 + random() % 10000000);
        }
        ASSERT_EQ(SortedIds(sizes), PlainSortedIds(sizes)) << "trial " << trial;
    }
}

// Counts the partition steps through the elapsed-time reports that come every so many of them.
struct ReportCounter : ScanObserver {
    uint64_t reports = 0;
    void OnElapsed(int64_t) override { ++reports; }
};

struct SizeShape {
    const char* name;
    uint64_t (*sizeAt)(uint64_t k, uint64_t count);
};

void PrintTo(const SizeShape& shape, std::ostream* os) { *os << shape.name; }

class BoundedOrdering : public ::testing::TestWithParam<SizeShape> {};

// Sizes that rise or fall in walk order cost the plain partition steps one step per entry; the
// ordering finishes such ranges by a stable sort by size after about twice the logarithm.
TEST_P(BoundedOrdering, TakesFewPartitionSteps)
{
    constexpr uint64_t kCount = 200000;
    std::vector<FileEntry> files;
    for (uint64_t k = 0; k < kCount; ++k) files.push_back(FileEntry{std::to_string(k), GetParam().sizeAt(k, kCount)});
    ReportCounter counter;
    Sort(files, 0, static_cast<int64_t>(kCount) - 1, ScanClock{}, &counter);

    ASSERT_TRUE(std::is_sorted(files.begin(), files.end(),
                               [](const FileEntry& a, const FileEntry& b) { return a.size < b.size; }));
    // One report per kPartitionsPerReport steps: one step per entry would give about 50.
    EXPECT_LT(counter.reports, kCount / kPartitionsPerReport / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BoundedOrdering,
    ::testing::Values(SizeShape{"Rising", [](uint64_t k, uint64_t) { return k; }},
                      SizeShape{"Falling", [](uint64_t k, uint64_t n) { return n - k; }},
                      SizeShape{"RisingPairs", [](uint64_t k, uint64_t) { return k / 2; }},
                      SizeShape{"OrganPipe", [](uint64_t k, uint64_t n) { return k < n / 2 ? k : n - k; }},
                      SizeShape{"RisingWithOneLarge", [](uint64_t k, uint64_t) { return k == 0 ? UINT64_MAX : k; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the ordering falls back to the stable sort, entries of one size keep their walk order.
TEST(SortTest, TheStableFinishKeepsTheWalkOrderOfEqualSizes)
{
    constexpr uint64_t kCount = 100000;
    std::vector<FileEntry> files;
    // Rising sizes, each a pair; the pairs far into the list are only reached by the stable finish.
    for (uint64_t k = 0; k < kCount; ++k) files.push_back(FileEntry{std::to_string(k), k / 2});
    Sort(files, 0, static_cast<int64_t>(kCount) - 1, ScanClock{});
    const std::size_t last = kCount - 2;
    EXPECT_EQ(files[last].path, std::to_string(last));
    EXPECT_EQ(files[last + 1].path, std::to_string(last + 1));
}

// The observer gets the elapsed time and, with crash protection, a chance to yield.
TEST(SortTest, ReportsElapsedTimeEvenForEmptyRange)
{
    struct Recorder : ScanObserver {
        int elapsed = 0;
        void OnElapsed(int64_t) override { ++elapsed; }
    } recorder;
    std::vector<FileEntry> files;
    Sort(files, 0, -1, ScanClock{}, &recorder, true);
    EXPECT_GE(recorder.elapsed, 1);
}

}  // namespace
}  // namespace tallowmere
