// The results store: loading, ticks, the status line, Clear Resolved and the Manage menu rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "results/ClearResolved.h"
#include "results/CompareRows.h"
#include "results/LoadResults.h"
#include "results/ManageMenuRules.h"
#include "results/Selection.h"
#include "results/SummaryLine.h"

namespace tallowmere {
namespace {

// Two groups of three as the scan leaves them: group 0 of 1000 bytes, group 1 of 2048 bytes.
std::vector<DuplicateEntry> TwoGroupsOfThree()
{
    // The entries are in scan order, not in list order, so the load's reordering shows. In group
    // 0, /p/b.jpg and /p/a.jpg are neighbours in /p/, so they sort by name to a, b, then c. In
    // group 1, each file has its own folder, so they sort by folder to /v, /w, /x. The sizes 1000
    // and 2048 feed the byte sums in the summary line cases.
    return {{"/p/b.jpg", 1000, 0}, {"/p/a.jpg", 1000, 0}, {"/q/c.jpg", 1000, 0},
            {"/x/1.png", 2048, 1}, {"/w/2.png", 2048, 1}, {"/v/3.png", 2048, 1}};
}

// Reads each row's tick in row order, so one vector comparison checks the whole tick pattern.
std::vector<bool> Ticks(const ResultList& list)
{
    std::vector<bool> ticks;
    for (const ResultRow& row : list.rows) ticks.push_back(row.isChecked);
    return ticks;
}

// Collects the full paths in row order, which shows the order the load produced.
std::vector<std::string> Paths(const ResultList& list)
{
    std::vector<std::string> paths;
    for (const ResultRow& row : list.rows) paths.push_back(row.fullPath);
    return paths;
}

// A list written row by row: group number, managed, checked.
struct RowSketch {
    int64_t group;
    bool isManaged;
    bool isChecked;
};

// Builds a list directly, without BuildResultList, so the rows keep exactly the order and flags
// given. No folder ordering and no default ticks are applied.
ResultList Sketched(const std::vector<RowSketch>& sketch)
{
    ResultList list;
    for (const RowSketch& s : sketch) {
        ResultRow row;
        // The path holds the group and the row's position before the push, so each path is unique.
        // For example, the third row of group 1 becomes "/g1/2".
        row.fullPath = "/g" + std::to_string(s.group) + "/" + std::to_string(list.rows.size());
        // The name starts just past the last slash. For "/g1/2", rfind returns 3, so nameStart is
        // 4 and the file name is "2".
        row.nameStart = row.fullPath.rfind('/') + 1;
        row.size = 100;
        row.group = s.group;
        // Both bands start from the same group colour, as after a load. ClearResolved later shows
        // how the visible band can diverge from the data band.
        row.visibleBand = GroupRowColour(s.group);
        row.dataBand = row.visibleBand;
        row.isManaged = s.isManaged;
        row.isChecked = s.isChecked;
        list.rows.push_back(row);
    }
    return list;
}

// Reduces a list to group, managed and checked per row. ClearResolved results are then compared on
// those three facts alone, ignoring the generated paths.
std::vector<RowSketch> Sketch(const ResultList& list)
{
    std::vector<RowSketch> sketch;
    for (const ResultRow& row : list.rows) sketch.push_back({row.group, row.isManaged, row.isChecked});
    return sketch;
}

// Equality over all three fields is what lets EXPECT_EQ compare whole vectors of sketches.
bool operator==(const RowSketch& a, const RowSketch& b)
{
    return a.group == b.group && a.isManaged == b.isManaged && a.isChecked == b.isChecked;
}

// Lets gtest print a failing sketch. For example, {1 managed checked} is printed, while an
// unmanaged, unticked row of group 1 prints as {1}.
std::ostream& operator<<(std::ostream& out, const RowSketch& s)
{
    return out << "{" << s.group << (s.isManaged ? " managed" : "") << (s.isChecked ? " checked" : "") << "}";
}

// --- Loading --------------------------------------------------------------------------------

TEST(LoadResultsTest, CellsOfALoadedRow)
{
    // 1048576 is 1024 * 1024, hence "1.00 MB". Row 1 is the /Photos/2019 file because "/Backup/"
    // sorts first.
    const ResultList list = BuildResultList({{"/Photos/2019/a.b.jpg", 1048576, 0}, {"/Backup/a.b.jpg", 1048576, 0}});
    ASSERT_EQ(list.rows.size(), 2u);
    const ResultRow& row = list.rows[1];
    // Column by column: the check cell has no text, the name keeps both dots after the last slash,
    // and the path ends with its slash. Managed reads "No" and Match reads "Identical". Similarity
    // shows "100 %" and Dimensions is empty when no size was given.
    const std::vector<std::string> expected = {"",    "a.b.jpg", "/Photos/2019/", "0", "1.00 MB",
                                               "1048576", "/Photos/2019/a.b.jpg", "No", "Identical", "100 %", ""};
    for (int c = 0; c < kResultColumnCount; ++c) {
        EXPECT_EQ(CellText(row, static_cast<ResultColumn>(c)), expected[static_cast<std::size_t>(c)]) << c;
    }
    // A freshly loaded list has no focused row, which is marked by -1.
    EXPECT_EQ(list.focusedRow, -1);
}

TEST(LoadResultsTest, EachRowTellsHowItsGroupMatches)
{
    std::vector<DuplicateEntry> entries = {{"/a/x.jpg", 5, 0}, {"/b/x.jpg", 5, 0}, {"/a/y.jpg", 9, 1}, {"/b/y.jpg", 9, 1}};
    // Only group 1 is marked SamePicture. Group 0 keeps the default match, which shows as
    // "Identical".
    entries[2].match = entries[3].match = GroupMatch::SamePicture;
    const ResultList list = BuildResultList(entries);
    for (const ResultRow& row : list.rows) {
        EXPECT_EQ(CellText(row, ResultColumn::Match), row.group == 1 ? "Same picture" : "Identical") << row.fullPath;
        EXPECT_EQ(row.Band(ResultColumn::Match), row.visibleBand);
    }
}

TEST(LoadResultsTest, RowsOfSimilarGroupsCarrySimilarityAndDimensions)
{
    // Entry 0 sets no similarity and still shows "100 %". Entry 2 sets 0 and shows "0 %", and with
    // no width or height its Dimensions cell is empty.
    std::vector<DuplicateEntry> entries = {{"/a/x.jpg", 5000, 0}, {"/b/x-web.jpg", 700, 0}, {"/c/x.png", 9000, 0}};
    for (DuplicateEntry& e : entries) e.match = GroupMatch::Similar;
    entries[0].width = 4000, entries[0].height = 3000;
    entries[1].similarity = 93, entries[1].width = 1000, entries[1].height = 750;
    entries[2].similarity = 0;
    const ResultList list = BuildResultList(entries);
    // Cells are keyed by path because the load may reorder the rows.
    std::map<std::string, std::vector<std::string>> cells;
    for (const ResultRow& row : list.rows) {
        cells[row.fullPath] = {CellText(row, ResultColumn::Match), CellText(row, ResultColumn::Similarity),
                               CellText(row, ResultColumn::Dimensions)};
        EXPECT_EQ(row.Band(ResultColumn::Similarity), row.visibleBand);
        EXPECT_EQ(row.Band(ResultColumn::Dimensions), row.visibleBand);
    }
    EXPECT_EQ(cells["/a/x.jpg"], (std::vector<std::string>{"Similar", "100 %", "4000 x 3000"}));
    EXPECT_EQ(cells["/b/x-web.jpg"], (std::vector<std::string>{"Similar", "93 %", "1000 x 750"}));
    EXPECT_EQ(cells["/c/x.png"], (std::vector<std::string>{"Similar", "0 %", ""}));
}

TEST(LoadResultsTest, TheFolderThatSortsFirstHoldsTheOriginal)
{
    // "/C/Backup/" sorts before "/D/Photos/", so the backup copy comes first. It stays unticked
    // and counts as the original.
    const ResultList list = BuildResultList({{"/D/Photos/x.jpg", 5, 0}, {"/C/Backup/x.jpg", 5, 0}});
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/C/Backup/x.jpg", "/D/Photos/x.jpg"}));
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, true}));
    EXPECT_TRUE(IsOriginal(list, 0));
    EXPECT_FALSE(IsOriginal(list, 1));
}

TEST(LoadResultsTest, GroupsAreBandedAndAllButTheFirstFileTicked)
{
    const ResultList list = BuildResultList(TwoGroupsOfThree());
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/p/a.jpg", "/p/b.jpg", "/q/c.jpg", "/v/3.png", "/w/2.png",
                                                     "/x/1.png"}));
    // In each group the first row is left unticked as the original and every later row is ticked.
    EXPECT_EQ(Ticks(list), (std::vector<bool>{false, true, true, false, true, true}));
    for (const ResultRow& row : list.rows) {
        // Bands alternate by group, here White for group 0 and Blue for group 1, and the Check and
        // Managed cells carry them too.
        const BandColour expected = row.group == 0 ? BandColour::White : BandColour::Blue;
        EXPECT_EQ(row.Band(ResultColumn::Check), expected);
        EXPECT_EQ(row.Band(ResultColumn::Managed), expected);
        EXPECT_FALSE(row.isManaged);
    }
    // Two ticked rows in each of the two groups give 4.
    EXPECT_EQ(CountSelectedFiles(list), 4);
}

TEST(LoadResultsTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    // These bytes are not valid UTF-8. They compare above 'z' byte by byte, so this path ends up
    // second in its folder.
    const std::string path = "/p/\xff\xfe.jpg";
    const ResultList list = BuildResultList({{path, 5, 0}, {"/p/z.jpg", 5, 0}});
    EXPECT_EQ(list.rows[1].fullPath, path);
    EXPECT_EQ(list.rows[1].FileName(), "\xff\xfe.jpg");
}

TEST(LoadResultsTest, SizeTextTakesTheDecimalSeparator)
{
    // 1536 bytes is 1.5 KB, written with the comma passed as the decimal separator.
    const ResultList list = BuildResultList({{"/a/x", 1536, 0}, {"/b/x", 1536, 0}}, ',');
    EXPECT_EQ(list.rows[0].sizeText, "1,50 KB");
}

TEST(LoadResultsTest, ProgressRisesToOneHundred)
{
    // Covers an empty list, one group of two, and 500 groups of two, since i / 2 pairs the
    // entries.
    for (const std::size_t count : {0u, 2u, 1000u}) {
        std::vector<DuplicateEntry> entries;
        for (std::size_t i = 0; i < count; ++i) entries.push_back({"/f/" + std::to_string(i), 7, int64_t(i / 2)});
        std::vector<int> seen;
        const ResultList list = BuildResultList(entries, '.', [&](int percent) { seen.push_back(percent); });
        EXPECT_EQ(list.rows.size(), count);
        // Even an empty list must report at least three steps. The reports begin at 0, end at 100
        // and never fall back.
        ASSERT_GE(seen.size(), 3u) << count;
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_LE(seen.size(), 101u);
    }
}

// --- Selection ------------------------------------------------------------------------------

TEST(SelectionTest, SelectAllTicksManagedRowsButCountsOnlyUnmanaged)
{
    // Rows 1 and 4 are ticked duplicates, one in each group.
    ResultList list = BuildResultList(TwoGroupsOfThree());
    MarkManaged(list, 1);
    MarkManaged(list, 4);
    SelectAll(list);
    EXPECT_EQ(Ticks(list), std::vector<bool>(6, true));
    // SelectAll ticks the managed rows too, but the count skips them: 6 rows minus 2 managed gives
    // 4.
    EXPECT_EQ(CountSelectedFiles(list), 4);
    // SelectNone clears every tick, managed rows included.
    SelectNone(list);
    EXPECT_EQ(Ticks(list), std::vector<bool>(6, false));
    EXPECT_EQ(CountSelectedFiles(list), 0);
}

TEST(SelectionTest, SelectAllDuplicatesMakesTheNextFileTheOriginal)
{
    // In group 0 the first file is managed. In group 1 every file is managed. In group 2 the ticks
    // are reversed from the usual pattern.
    ResultList list = Sketched({{0, true, false}, {0, false, false}, {0, false, false},  // first deleted
                                {1, true, true}, {1, true, false},                      // all dealt with
                                {2, false, false}, {2, false, true}});
    // Trace: a managed row 0 is ticked, and row 1, the first unmanaged row, becomes the unticked
    // original. Both managed rows of group 1 are ticked, so that group has no original. Row 5 is
    // unticked and row 6 ticked.
    SelectAllDuplicates(list);
    EXPECT_EQ(Ticks(list), (std::vector<bool>{true, false, true, true, true, false, true}));
    EXPECT_TRUE(IsOriginal(list, 1));
    EXPECT_FALSE(IsOriginal(list, 0));
    EXPECT_FALSE(IsOriginal(list, 2));
    EXPECT_FALSE(IsOriginal(list, 3));
    EXPECT_TRUE(IsOriginal(list, 5));
}

// On an empty list the bulk actions do nothing. Calls at a position outside the list return false
// rather than acting.
TEST(SelectionTest, EmptyListAndPositionsOutside)
{
    ResultList list;
    SelectAll(list);
    SelectAllDuplicates(list);
    SelectNone(list);
    EXPECT_EQ(CountSelectedFiles(list), 0);
    EXPECT_FALSE(MarkManaged(list, 0));
    EXPECT_FALSE(SetChecked(list, 0, true));
    EXPECT_FALSE(IsOriginal(list, 0));
}

TEST(SelectionTest, ManagedNeverGoesBack)
{
    ResultList list = BuildResultList(TwoGroupsOfThree());
    // Marking an already managed row again still returns true.
    ASSERT_TRUE(MarkManaged(list, 2));
    ASSERT_TRUE(MarkManaged(list, 2));
    SelectAllDuplicates(list);
    // SelectAllDuplicates changes ticks only; the row stays managed.
    EXPECT_EQ(CellText(list.rows[2], ResultColumn::Managed), "Yes");
}

// --- Summary line ---------------------------------------------------------------------------

TEST(SummaryLineTest, EmptyList)
{
    // The first argument is placed as given into "Original Files". With no rows every count is 0
    // and the sizes read "0 bytes".
    EXPECT_EQ(SummaryLineText("0", ResultList()),
              "Step 3. Manage Duplicates  -  Original Files: 0;     Duplicates: 0;     Disk Space Used: 0 bytes;"
              "     Selected: 0 / 0    ( 0 bytes ) ");
}

TEST(SummaryLineTest, AfterLoadingAndAfterADelete)
{
    // 9144 / 1024 is about 8.93 and 6096 / 1024 is about 5.95, which gives the two KB figures.
    // Duplicates counts all 6 rows.
    ResultList list = BuildResultList(TwoGroupsOfThree());
    // U = 3 * 1000 + 3 * 2048 = 9144; Z = 2 * 1000 + 2 * 2048 = 6096.
    EXPECT_EQ(SummaryLineText("120", list),
              "Step 3. Manage Duplicates  -  Original Files: 120;     Duplicates: 6;     Disk Space Used: 8.93 KB;"
              "     Selected: 4 / 6    ( 5.95 KB ) ");

    // Deleting a ticked 1000-byte file keeps R and lowers U, S and Z.
    MarkManaged(list, 1);
    // Row 1 is /p/b.jpg, a ticked 1000-byte file. The sums become 9144 - 1000 = 8144 and 6096 -
    // 1000 = 5096.
    const Step3Summary summary = SummariseResults(list);
    EXPECT_EQ(summary.rowCount, 6);
    EXPECT_EQ(summary.unmanagedBytes, 8144u);
    EXPECT_EQ(summary.selectedCount, 3);
    EXPECT_EQ(summary.selectedBytes, 5096u);
    // This overload formats an already computed summary. 8144 / 1024 is about 7.95 and 5096 / 1024
    // is about 4.98, written here with a comma.
    EXPECT_EQ(SummaryLineText("120", summary, ','),
              "Step 3. Manage Duplicates  -  Original Files: 120;     Duplicates: 6;     Disk Space Used: 7,95 KB;"
              "     Selected: 3 / 6    ( 4,98 KB ) ");
}

TEST(SummaryLineTest, SumsAreExactBeyondFourGigabytes)
{
    // Two files that differ by one byte above 2^32 must not add up as equal floats would.
    ResultList list = BuildResultList({{"/a/x", (uint64_t{1} << 32) + 1, 0}, {"/b/x", (uint64_t{1} << 32) + 1, 0}});
    // Only the second row is ticked by the load, so the selected bytes equal one file's size.
    const Step3Summary summary = SummariseResults(list);
    EXPECT_EQ(summary.unmanagedBytes, (uint64_t{1} << 33) + 2);
    EXPECT_EQ(summary.selectedBytes, (uint64_t{1} << 32) + 1);
    // The byte column shows the exact 2^32 + 1 without rounding.
    EXPECT_EQ(CellText(list.rows[0], ResultColumn::SizeByte), "4294967297");
}

// --- Clear Resolved -------------------------------------------------------------------------

struct ClearCase {
    // The name becomes the generated test's suffix through the lambda at the end of the
    // instantiation.
    const char* name;
    std::vector<RowSketch> before;
    std::vector<RowSketch> after;
};

class ClearResolvedTest : public ::testing::TestWithParam<ClearCase> {};

// Each case checks which sketched rows survive ClearResolved. The rows are built directly, so no
// reordering interferes.
TEST_P(ClearResolvedTest, RowsThatStay)
{
    ResultList list = Sketched(GetParam().before);
    ClearResolved(list);
    EXPECT_EQ(Sketch(list), GetParam().after);
    // A second run changes nothing.
    ClearResolved(list);
    EXPECT_EQ(Sketch(list), GetParam().after);
}

// The cases show two rules. Managed rows are always removed. A group left with fewer than two
// unmanaged rows is removed entirely, whether its lone file comes first or last.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearResolvedTest,
    ::testing::Values(
        ClearCase{"SecondAndThirdDeleted",
                  {{0, false, false}, {0, true, true}, {0, true, true}, {1, false, false}, {1, false, true}},
                  {{1, false, false}, {1, false, true}}},
        ClearCase{"OnlyTheThirdDeleted",
                  {{0, false, false}, {0, false, true}, {0, true, true}},
                  {{0, false, false}, {0, false, true}}},
        ClearCase{"UntouchedGroupStaysWhole",
                  {{0, false, false}, {0, false, true}, {0, false, true}},
                  {{0, false, false}, {0, false, true}, {0, false, true}}},
        ClearCase{"LoneFileAtTheEndOfItsGroup",
                  {{4, true, true}, {4, true, true}, {4, false, false}, {5, false, false}, {5, false, true}},
                  {{5, false, false}, {5, false, true}}},
        ClearCase{"EveryFileDealtWith", {{0, true, true}, {0, true, true}}, {}},
        ClearCase{"Empty", {}, {}}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

TEST(ClearResolvedBandsTest, FirstGroupShownIsWhiteAndNumbersKeepTheirGaps)
{
    // Group 0 keeps one unmanaged file and group 2 none, so both go, which is four rows.
    ResultList list = Sketched({{0, false, false}, {0, true, true},  // resolved
                                {1, false, false}, {1, false, true},
                                {2, true, false}, {2, true, true},   // resolved
                                {3, false, false}, {3, false, true}});
    EXPECT_EQ(ClearResolved(list), 4u);
    std::vector<int64_t> groups;
    std::vector<BandColour> visible;
    std::vector<BandColour> data;
    // The Size cell reports the visible band and the SizeByte cell reports the data band.
    for (const ResultRow& row : list.rows) {
        groups.push_back(row.group);
        visible.push_back(row.Band(ResultColumn::Size));
        data.push_back(row.Band(ResultColumn::SizeByte));
    }
    using enum BandColour;
    // Surviving groups keep their numbers, gaps included. The visible band restarts at White for
    // the first group shown, while the data band keeps the Blue each odd group had when loaded.
    EXPECT_EQ(groups, (std::vector<int64_t>{1, 1, 3, 3}));
    EXPECT_EQ(visible, (std::vector<BandColour>{White, White, Blue, Blue}));
    EXPECT_EQ(data, (std::vector<BandColour>{Blue, Blue, Blue, Blue}));  // as loaded
}

TEST(ClearResolvedFocusTest, TheFocusFollowsItsRowOrIsGone)
{
    ResultList list = Sketched({{0, false, false}, {0, true, true}, {1, false, false}, {1, false, true}});
    // Row 3 is group 1's second file. Both rows of group 0 before it are removed, so the focus
    // moves to 1.
    list.focusedRow = 3;
    ClearResolved(list);
    EXPECT_EQ(list.focusedRow, 1);

    list.focusedRow = 0;
    // With row 0 managed, group 1 keeps only one unmanaged file. The whole list then clears and
    // the focus becomes -1.
    MarkManaged(list, 0);
    ClearResolved(list);
    EXPECT_EQ(list.focusedRow, -1);
    EXPECT_TRUE(list.rows.empty());
}

// --- Compare with the first file of the group ------------------------------------------------

struct CompareCase {
    const char* name;
    std::vector<RowSketch> rows;
    int64_t focusedRow;
    // The expected pair is the focused file and the first unmanaged file of its group, or no pair
    // at all.
    std::optional<std::pair<std::size_t, std::size_t>> compared;  // other, first
};

class RowsToCompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(RowsToCompareTest, FocusedFileAndTheFirstOfItsGroup)
{
    const CompareCase& c = GetParam();
    ResultList list = Sketched(c.rows);
    list.focusedRow = c.focusedRow;
    const std::optional<ComparedRows> rows = RowsToCompare(list);
    ASSERT_EQ(rows.has_value(), c.compared.has_value());
    if (!rows) return;
    EXPECT_EQ(rows->other, c.compared->first);
    EXPECT_EQ(rows->first, c.compared->second);
}

// The cases give the rules. "First" is the first unmanaged row of the focused row's group. When
// the focus is on that row itself, the next unmanaged row becomes "other". A managed focus, a
// focus outside the list, or a group with no second unmanaged file gives no pair. Rows of a
// neighbouring group never count.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowsToCompareTest,
    ::testing::Values(
        CompareCase{"NoRows", {}, -1, std::nullopt},
        CompareCase{"NoFocus", {{0, false, false}, {0, false, true}}, -1, std::nullopt},
        CompareCase{"FocusPastTheEnd", {{0, false, false}, {0, false, true}}, 2, std::nullopt},
        CompareCase{"SecondOfThree", {{0, false, false}, {0, false, true}, {0, false, true}}, 1, std::pair<std::size_t, std::size_t>{1, 0}},
        CompareCase{"ThirdOfThree", {{0, false, false}, {0, false, true}, {0, false, true}}, 2, std::pair<std::size_t, std::size_t>{2, 0}},
        CompareCase{"FirstComparesWithTheSecond", {{0, false, false}, {0, false, true}}, 0, std::pair<std::size_t, std::size_t>{1, 0}},
        CompareCase{"InALaterGroup", {{0, false, false}, {0, false, true}, {1, false, false}, {1, false, true}}, 3,
                    std::pair<std::size_t, std::size_t>{3, 2}},
        CompareCase{"ManagedFirstIsPassedOver", {{0, true, false}, {0, false, true}, {0, false, true}}, 2,
                    std::pair<std::size_t, std::size_t>{2, 1}},
        CompareCase{"ManagedFocus", {{0, false, false}, {0, true, true}}, 1, std::nullopt},
        CompareCase{"OnlyFileLeftInItsGroup", {{0, false, false}, {0, true, true}}, 0, std::nullopt},
        CompareCase{"NeighbourGroupDoesNotCount", {{0, false, false}, {0, true, true}, {1, false, false}, {1, false, true}}, 0,
                    std::nullopt}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

// --- Manage menu rules ----------------------------------------------------------------------

struct RuleCase {
    const char* name;
    std::vector<RowSketch> rows;
    int64_t focusedRow;
    bool isEveryItemEnabledByA;
    bool isOtherItemEnabledByB;   // the items besides the three for the focused file
    bool isRenameDeleteEnabledByB;  // rename, delete and mark as not duplicates
    // The compare item defaults to disabled, so most cases name only the three flags.
    bool isCompareEnabled = false;  // by both rules: a focused file and another in its group
};

class ManageMenuRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ManageMenuRulesTest, EnabledItems)
{
    const RuleCase& c = GetParam();
    ResultList list = Sketched(c.rows);
    list.focusedRow = c.focusedRow;
    // Rule A enables every item together, except compare, which follows the same condition as in
    // rule B.
    ManageItemsEnabled expectedA;
    expectedA.SetAll(c.isEveryItemEnabledByA);
    expectedA.Set(ManageItem::mnuCompareWithFirst, c.isCompareEnabled);
    EXPECT_EQ(ManageButtonRule(list), expectedA);

    const ManageItemsEnabled b = ListMouseRule(list);
    for (std::size_t i = 0; i < kManageItemCount; ++i) {
        const auto item = static_cast<ManageItem>(i);
        // These three items act on the focused file and follow their own flag.
        const bool isPerFile = item == ManageItem::mnuRenameFile || item == ManageItem::mnuDeleteFile ||
                               item == ManageItem::mnuMarkNotDuplicates;
        const bool expected = item == ManageItem::mnuCompareWithFirst ? c.isCompareEnabled
                              : isPerFile                             ? c.isRenameDeleteEnabledByB
                                                                      : c.isOtherItemEnabledByB;
        EXPECT_EQ(b[item], expected) << i;
    }
}

// A needs only a non-empty list. B enables the per-file items only for an unmanaged focus inside
// the list. Compare also needs another unmanaged file in the same group, which "UnmanagedFocus"
// lacks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManageMenuRulesTest,
    ::testing::Values(RuleCase{"EmptyList", {}, -1, false, false, false},
                      RuleCase{"EmptyListWithStaleFocus", {}, 0, false, false, false},
                      RuleCase{"UnmanagedFocus", {{0, false, false}, {0, true, true}}, 0, true, true, true},
                      RuleCase{"FocusOnAPair", {{0, false, false}, {0, false, true}}, 1, true, true, true, true},
                      RuleCase{"FocusOnTheFirstOfAPair", {{0, false, false}, {0, false, true}}, 0, true, true, true, true},
                      RuleCase{"ManagedFocus", {{0, false, false}, {0, true, true}}, 1, true, true, false},
                      RuleCase{"NoFocus", {{0, false, false}, {0, false, true}}, -1, true, true, false},
                      RuleCase{"FocusPastTheEnd", {{0, false, false}, {0, false, true}}, 2, true, true, false}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tallowmere
