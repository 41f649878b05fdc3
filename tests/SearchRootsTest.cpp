#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scan/ScanOptions.h"
#include "scan/SearchRoots.h"

namespace tallowmere {
namespace {

using Paths = std::vector<std::string>;

Paths RootPaths(const std::vector<FolderEntry>& entries)
{
    Paths paths;
    for (const auto& entry : entries) {
        EXPECT_TRUE(entry.isActive) << entry.path;
        paths.push_back(entry.path);
    }
    return paths;
}

// --- NormalizeFolderPath and IsNewRoot ------------------------------------------------------

struct NormalizeCase {
    const char* path;
    const char* expected;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class NormalizeFolderPathTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeFolderPathTest, AppendsOneSlashWhereMissing)
{
    EXPECT_EQ(NormalizeFolderPath(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, NormalizeFolderPathTest,
                         ::testing::Values(NormalizeCase{"/Photos", "/Photos/"}, NormalizeCase{"/Photos/", "/Photos/"},
                                           NormalizeCase{"/", "/"}, NormalizeCase{"", "/"},
                                           // Nothing else changes: no trimming, no case change; a
                                           // backslash is part of the name.
                                           NormalizeCase{" /Mixed Case ", " /Mixed Case /"},
                                           NormalizeCase{"/odd\\", "/odd\\/"}));

struct NewRootCase {
    const char* path;
    Paths kept;
    bool isNew;
};

void PrintTo(const NewRootCase& c, std::ostream* os)
{
    *os << '"' << c.path << "\" beside " << ::testing::PrintToString(c.kept);
}

class IsNewRootTest : public ::testing::TestWithParam<NewRootCase> {};

TEST_P(IsNewRootTest, SameFolderOrBelowAKeptRootIsNotNewAndTheComparisonIsExact)
{
    EXPECT_EQ(IsNewRoot(GetParam().path, GetParam().kept), GetParam().isNew);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, IsNewRootTest,
    ::testing::Values(NewRootCase{"/Photos/", {"/Photos/"}, false}, NewRootCase{"/Photos", {"/Photos/"}, false},
                      NewRootCase{"/Photos/Summer/", {"/Photos/"}, false},
                      NewRootCase{"/Photos 2/", {"/Photos/"}, true}, NewRootCase{"/PhotosX/", {"/Photos/"}, true},
                      NewRootCase{"/", {"/Photos/"}, true}, NewRootCase{"/Photos/", {}, true},
                      // On a case-sensitive file system /photos/ is another folder than /Photos/.
                      NewRootCase{"/photos/", {"/Photos/"}, true}, NewRootCase{"/photos/x/", {"/Photos/"}, true},
                      NewRootCase{"/PHOTOS/Summer/", {"/Photos/"}, true},
                      // The root folder covers everything.
                      NewRootCase{"/home/", {"/"}, false}));

// --- SortFolderList -------------------------------------------------------------------------

struct SortCase {
    const char* name;
    Paths folders;
    Paths expected;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class SortFolderListTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortFolderListTest, IgnoresCaseAndBreaksTiesByBytes)
{
    EXPECT_EQ(SortFolderList(GetParam().folders), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortFolderListTest,
    ::testing::Values(SortCase{"LettersWithoutRegardToCase", {"/b/", "/C/", "/a/"}, {"/a/", "/b/", "/C/"}},
                      SortCase{"EqualButForCaseByBytes", {"/x/", "/X/"}, {"/X/", "/x/"}},
                      SortCase{"EqualButForCaseByBytesInEitherInputOrder", {"/X/", "/x/"}, {"/X/", "/x/"}},
                      SortCase{"AParentComesBeforeItsChildren",
                               {"/Photos/Summer/", "/Photos 2/", "/Photos/"},
                               {"/Photos 2/", "/Photos/", "/Photos/Summer/"}},
                      SortCase{"BytesAboveAsciiSortAfterLetters",
                               {"/\xC3\xA9t\xC3\xA9/", "/z/", "/A/"},
                               {"/A/", "/z/", "/\xC3\xA9t\xC3\xA9/"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- BuildSearchRoots and BuildExclusions ---------------------------------------------------

struct RootsCase {
    const char* name;
    Paths folders;
    bool isCheckSubFolders;
    Paths expected;
};

void PrintTo(const RootsCase& c, std::ostream* os) { *os << c.name; }

class BuildSearchRootsTest : public ::testing::TestWithParam<RootsCase> {};

TEST_P(BuildSearchRootsTest, GivesTheSortedRootsToWalk)
{
    EXPECT_EQ(RootPaths(BuildSearchRoots(GetParam().folders, GetParam().isCheckSubFolders)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildSearchRootsTest,
    ::testing::Values(
        RootsCase{"WithSubFoldersAFolderUnderAnotherIsCovered", {"/Photos/Summer/", "/Photos/"}, true, {"/Photos/"}},
        RootsCase{"WithoutSubFoldersEveryFolderIsARoot",
                  {"/Photos/Summer/", "/Photos/"},
                  false,
                  {"/Photos/", "/Photos/Summer/"}},
        // /c/A/x/ does not lie under /C/a/: letter case makes them different folders.
        RootsCase{"RootsAreSortedAndCaseCounts", {"/D/b/", "/C/a/", "/c/A/x/"}, true, {"/C/a/", "/c/A/x/", "/D/b/"}},
        RootsCase{"RootsAreSortedAndASameCaseChildIsCovered", {"/D/b/", "/C/a/", "/C/a/x/"}, true, {"/C/a/", "/D/b/"}},
        RootsCase{"APrefixThatIsNotAParentStaysARoot", {"/Photos/", "/Photos 2/"}, true, {"/Photos 2/", "/Photos/"}},
        RootsCase{"DeepNestingKeepsOnlyTheTop", {"/a/b/c/", "/a/b/", "/a/", "/a/b/d/", "/e/"}, true, {"/a/", "/e/"}},
        // The list may hold an entry without its final slash; the root keeps the text as listed.
        RootsCase{"EntriesAreTakenUnchanged",
                  {"/Photos", "/Photos 2/x/", "/Photos/x/"},
                  true,
                  {"/Photos", "/Photos 2/x/"}},
        RootsCase{"EmptyListGivesNoRootsWithSubFolders", {}, true, {}},
        RootsCase{"EmptyListGivesNoRootsWithoutSubFolders", {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildExclusionsTest, KeepsTheOrderTheUserAddedThemIn)
{
    EXPECT_EQ(RootPaths(BuildExclusions({"/z/", "/a/", "/a/b/"})), (Paths{"/z/", "/a/", "/a/b/"}));
    EXPECT_TRUE(BuildExclusions({}).empty());
}

// --- ReadScanOptions and PrepareScanParameters ----------------------------------------------

TEST(ReadScanOptionsTest, CopiesTheControls)
{
    ScanOptions dialog;
    dialog.sldMaxResults = 123000;
    dialog.optLow = false;
    dialog.optHigh = true;
    dialog.chkCrashProtection = false;
    dialog.chkZeroByteFiles = true;
    dialog.chkHiddenFiles = true;
    dialog.chkReadOnlyFiles = true;
    ScanParameters variables;
    ReadScanOptions(dialog, variables);
    EXPECT_EQ(variables.maxResults, 123000);
    EXPECT_EQ(variables.accuracy, kAccuracyHigh);
    EXPECT_FALSE(variables.isCrashProtection);
    EXPECT_TRUE(variables.isSearchZeroByte);
    EXPECT_TRUE(variables.isSearchHidden);
    EXPECT_TRUE(variables.isSearchReadOnly);
}

struct AccuracyCase {
    bool optLow;
    bool optModerate;
    bool optHigh;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const AccuracyCase& c)
{
    return out << c.optLow << c.optModerate << c.optHigh << " -> " << c.expected;
}


class AccuracyTest : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(AccuracyTest, LaterButtonsWinAndNoneKeepsTheValue)
{
    ScanOptions dialog;
    dialog.optLow = GetParam().optLow;
    dialog.optModerate = GetParam().optModerate;
    dialog.optHigh = GetParam().optHigh;
    ScanParameters variables;
    variables.accuracy = 1234;
    ReadScanOptions(dialog, variables);
    EXPECT_EQ(variables.accuracy, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Buttons, AccuracyTest,
                         ::testing::Values(AccuracyCase{true, false, false, kAccuracyLow},
                                           AccuracyCase{false, true, false, kAccuracyModerate},
                                           AccuracyCase{false, false, true, kAccuracyHigh},
                                           AccuracyCase{true, true, false, kAccuracyModerate},
                                           AccuracyCase{true, true, true, kAccuracyHigh},
                                           AccuracyCase{false, false, false, 1234}));

TEST(PrepareScanParametersTest, FillsTheParametersOfOneScan)
{
    ScanOptions dialog;
    dialog.sldMaxResults = 1000;
    dialog.optLow = false;
    dialog.optModerate = true;
    dialog.chkZeroByteFiles = true;
    dialog.chkReadOnlyFiles = true;
    ScanParameters variables;
    const ScanParameters parameters = PrepareScanParameters(dialog, variables, "*.BMP;*.GIF;", true);
    EXPECT_EQ(parameters.filePattern, "*.BMP;*.GIF");
    EXPECT_EQ(parameters.maxResults, 1000);
    EXPECT_EQ(parameters.accuracy, kAccuracyModerate);
    EXPECT_TRUE(parameters.isCrashProtection);
    EXPECT_TRUE(parameters.isSearchZeroByte);
    EXPECT_FALSE(parameters.isSearchHidden);
    EXPECT_TRUE(parameters.isSearchReadOnly);
    EXPECT_TRUE(parameters.isCheckSubFolders);
    // The window's option variables were read from the dialog as well.
    EXPECT_EQ(variables.maxResults, 1000);
    EXPECT_EQ(variables.accuracy, kAccuracyModerate);
}

TEST(PrepareScanParametersTest, DropsOnlyTheFinalSemicolon)
{
    ScanOptions dialog;
    ScanParameters variables;
    EXPECT_EQ(PrepareScanParameters(dialog, variables, "*.JPG;", false).filePattern, "*.JPG");
    EXPECT_EQ(PrepareScanParameters(dialog, variables, "*.PNG;", false).filePattern, "*.PNG");
    // A hand-edited text without the final ';' keeps its last pattern whole.
    EXPECT_EQ(PrepareScanParameters(dialog, variables, "*.JPG;*.PNG", false).filePattern, "*.JPG;*.PNG");
    EXPECT_EQ(PrepareScanParameters(dialog, variables, "", false).filePattern, "");
}

}  // namespace
}  // namespace tallowmere
