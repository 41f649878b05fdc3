/*
 * Checks the size and duration formatting helpers against tables of expected texts, each table a
 * value-parameterised suite run through one TEST_P. Sizes pass through bytes, KB, MB, GB and TB at
 * the points where the unit or the number of decimals changes, then exact halves, extreme values
 * and the decimal separator. Durations cover hour, minute and second edges, the 99-hour ceiling
 * and negative input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "scan/Formatting.h"

namespace tallowmere {
namespace {

struct SizeCase {
    int64_t size;
    const char* text;
};

// Lets gtest print a case as its size and expected text when it reports a parameter.
std::ostream& operator<<(std::ostream& out, const SizeCase& c)
{
    return out << c.size << " -> " << c.text;
}


class FormatSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatSizeTest, ShowsTheSizeInItsUnit)
{
    EXPECT_EQ(FormatSize(GetParam().size), GetParam().text) << "size " << GetParam().size;
}

// Below 1024 the count is whole bytes. From there a value under 10 gets two decimals, under 100
// one, and up to 999 none, and 1000 of a unit moves to the next: 1024000 / 1048576 = 0.977 gives
// 0.98 MB. The decimals follow the unrounded value, so 10239 / 1024 = 9.999 still shows 10.00 KB.
// TB is the last unit, so 1000 TB keeps two decimals.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, FormatSizeTest,
    ::testing::Values(SizeCase{0, "0 bytes"}, SizeCase{1023, "1023 bytes"}, SizeCase{1024, "1.00 KB"},
                      SizeCase{10239, "10.00 KB"}, SizeCase{10240, "10.0 KB"}, SizeCase{102399, "100.0 KB"},
                      SizeCase{102400, "100 KB"}, SizeCase{1023999, "999 KB"}, SizeCase{1024000, "0.98 MB"},
                      SizeCase{1048576, "1.00 MB"}, SizeCase{10485760, "10.0 MB"}, SizeCase{104857600, "100 MB"},
                      SizeCase{1048575999, "999 MB"}, SizeCase{1048576000, "0.98 GB"},
                      SizeCase{1073741824, "1.00 GB"}, SizeCase{10737418240, "10.0 GB"},
                      SizeCase{107374182399, "100.0 GB"}, SizeCase{107374182400, "100 GB"},
                      SizeCase{1073741823999, "999 GB"}, SizeCase{1073741824000, "0.98 TB"},
                      SizeCase{1099511627776, "1.00 TB"}, SizeCase{1099511627776 * 1000, "1000.00 TB"}));

// Exact halves round away from zero; printf's rounding of the same doubles gives 1.12 and 10.2.
INSTANTIATE_TEST_SUITE_P(
    ExactHalves, FormatSizeTest,
    ::testing::Values(SizeCase{1152, "1.13 KB"},               // 1.125 KB
                      SizeCase{10496, "10.3 KB"},              // 10.25 KB
                      SizeCase{1179648, "1.13 MB"},            // 1.125 MB
                      SizeCase{1236950581248, "1.13 TB"}));    // 1.125 TB

// Sizes of 2 GiB and more stay exact to the largest 64-bit value.
INSTANTIATE_TEST_SUITE_P(
    Extremes, FormatSizeTest,
    ::testing::Values(SizeCase{2147483648, "2.00 GB"}, SizeCase{4294967296, "4.00 GB"},
                      SizeCase{std::numeric_limits<int64_t>::max(), "8388608.00 TB"},
                      SizeCase{-1, "-1 bytes"}, SizeCase{-5000, "-5000 bytes"},
                      SizeCase{std::numeric_limits<int64_t>::min(), "-9223372036854775808 bytes"}));

// Only forms with a fraction take the separator; whole KB and byte counts are unchanged.
TEST(FormatSizeSeparatorTest, DecimalFormsUseTheGivenSeparator)
{
    EXPECT_EQ(FormatSize(1024000, ','), "0,98 MB");
    EXPECT_EQ(FormatSize(10240, ','), "10,0 KB");
    EXPECT_EQ(FormatSize(102400, ','), "100 KB");
    EXPECT_EQ(FormatSize(1000, ','), "1000 bytes");
}

struct DurationCase {
    int64_t seconds;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const DurationCase& c)
{
    return out << c.seconds << " -> " << c.text;
}


class FormatDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(FormatDurationTest, ShowsHoursMinutesSeconds)
{
    EXPECT_EQ(FormatDuration(GetParam().seconds), GetParam().text) << "seconds " << GetParam().seconds;
}

// Hours stop at 99 while minutes and seconds keep the remainder: 363661 s is 101 h 1 min 1 s and
// shows 99:01:01, and 360000 s, exactly 100 h, shows 99:00:00.
INSTANTIATE_TEST_SUITE_P(
    Edges, FormatDurationTest,
    ::testing::Values(DurationCase{0, "00:00:00"}, DurationCase{59, "00:00:59"}, DurationCase{60, "00:01:00"},
                      DurationCase{3599, "00:59:59"}, DurationCase{3600, "01:00:00"},
                      DurationCase{36000, "10:00:00"}, DurationCase{359999, "99:59:59"},
                      DurationCase{360000, "99:00:00"}, DurationCase{363661, "99:01:01"},
                      DurationCase{std::numeric_limits<int64_t>::max(), "99:30:07"}));

// Only a meaningless first rate estimate gives a negative time; it must not show as garbage.
INSTANTIATE_TEST_SUITE_P(Negative, FormatDurationTest,
                         ::testing::Values(DurationCase{-1, "00:00:00"}, DurationCase{-3661, "00:00:00"},
                                           DurationCase{std::numeric_limits<int64_t>::min(), "00:00:00"}));

}  // namespace
}  // namespace tallowmere
