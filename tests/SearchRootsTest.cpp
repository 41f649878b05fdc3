/*
 * Checks how the scan turns the user's folder list into search roots, and how the dialog's values
 * become the parameters of one scan. A folder path ends with one slash, and it covers another path
 * only when that path begins with it byte for byte, so letter case makes two folders different.
 * Roots are sorted without regard to case, and a parent comes before its children, while
 * exclusions keep the order in which they were entered. The option tests fix which accuracy button
 * wins when several are set, and what is kept when none is.
 */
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
    // Turns entries into their paths, and checks along the way that every entry is marked active.
    Paths paths;
    for (const auto& entry : entries) {
        EXPECT_TRUE(entry.isActive) << entry.path;
        paths.push_back(entry.path);
    }
    return paths;
}

// --- NormalizeFolderPath and IsNewRoot ------------------------------------------------------

TEST(NormalizeFolderPathTest, AppendsOneSlashWhereMissing)
{
    EXPECT_EQ(NormalizeFolderPath("/Photos"), "/Photos/");
    EXPECT_EQ(NormalizeFolderPath("/Photos/"), "/Photos/");
    EXPECT_EQ(NormalizeFolderPath("/"), "/");
    // An empty path becomes the root folder; a slash is added only when the text lacks a final
    // one.
    EXPECT_EQ(NormalizeFolderPath(""), "/");
    // Nothing else changes: no trimming, no case change; a backslash is part of the name.
    EXPECT_EQ(NormalizeFolderPath(" /Mixed Case "), " /Mixed Case /");
    EXPECT_EQ(NormalizeFolderPath("/odd\\"), "/odd\\/");
}

TEST(IsNewRootTest, SameFolderOrBelowAKeptRootIsNotNew)
{
    const Paths kept = {"/Photos/"};
    EXPECT_FALSE(IsNewRoot("/Photos/", kept));
    // The candidate gets its slash before the comparison, so "/Photos" counts as the kept
    // "/Photos/".
    EXPECT_FALSE(IsNewRoot("/Photos", kept));
    EXPECT_FALSE(IsNewRoot("/Photos/Summer/", kept));
    EXPECT_TRUE(IsNewRoot("/Photos 2/", kept));
    // "/PhotosX/" only shares letters with the kept root; without the kept root's slash at that
    // point it is not below it.
    EXPECT_TRUE(IsNewRoot("/PhotosX/", kept));
    // A folder above a kept root is new, because it is not inside it.
    EXPECT_TRUE(IsNewRoot("/", kept));
    EXPECT_TRUE(IsNewRoot("/Photos/", {}));
}

TEST(IsNewRootTest, ComparisonIsExact)
{
    // On a case-sensitive file system /photos/ is another folder than /Photos/.
    const Paths kept = {"/Photos/"};
    EXPECT_TRUE(IsNewRoot("/photos/", kept));
    EXPECT_TRUE(IsNewRoot("/photos/x/", kept));
    EXPECT_TRUE(IsNewRoot("/PHOTOS/Summer/", kept));
}

TEST(IsNewRootTest, TheRootFolderCoversEverything)
{
    // "/" is a prefix of every path that has been given its slash, so it covers every folder.
    EXPECT_FALSE(IsNewRoot("/home/", {"/"}));
}

// --- SortFolderList -------------------------------------------------------------------------

TEST(SortFolderListTest, IgnoresCaseAndBreaksTiesByBytes)
{
    // Letters are ordered without regard to case. Equal names are then ordered by byte value, so
    // "/X/" (0x58) comes before "/x/" (0x78) whatever the input order.
    EXPECT_EQ(SortFolderList({"/b/", "/C/", "/a/"}), (Paths{"/a/", "/b/", "/C/"}));
    EXPECT_EQ(SortFolderList({"/x/", "/X/"}), (Paths{"/X/", "/x/"}));
    EXPECT_EQ(SortFolderList({"/X/", "/x/"}), (Paths{"/X/", "/x/"}));
}

TEST(SortFolderListTest, AParentComesBeforeItsChildren)
{
    // Blank (0x20) sorts before slash (0x2F), so "/Photos 2/" comes first, and "/Photos/" then
    // stays directly ahead of its child.
    EXPECT_EQ(SortFolderList({"/Photos/Summer/", "/Photos 2/", "/Photos/"}),
              (Paths{"/Photos 2/", "/Photos/", "/Photos/Summer/"}));
}

TEST(SortFolderListTest, BytesAboveAsciiSortAfterLetters)
{
    // Bytes are compared unsigned, so the lead byte 0xC3 sorts after 'z' (0x7A).
    EXPECT_EQ(SortFolderList({"/\xC3\xA9t\xC3\xA9/", "/z/", "/A/"}), (Paths{"/A/", "/z/", "/\xC3\xA9t\xC3\xA9/"}));
}

// --- BuildSearchRoots and BuildExclusions ---------------------------------------------------

TEST(BuildSearchRootsTest, WithSubFoldersAFolderUnderAnotherIsCovered)
{
    // With subfolders on, a folder inside another listed folder is dropped as already covered.
    EXPECT_EQ(RootPaths(BuildSearchRoots({"/Photos/Summer/", "/Photos/"}, true)), (Paths{"/Photos/"}));
}

TEST(BuildSearchRootsTest, WithoutSubFoldersEveryFolderIsARoot)
{
    // With subfolders off, a child must stay a root of its own or it would never be searched.
    EXPECT_EQ(RootPaths(BuildSearchRoots({"/Photos/Summer/", "/Photos/"}, false)),
              (Paths{"/Photos/", "/Photos/Summer/"}));
}

TEST(BuildSearchRootsTest, RootsAreSortedAndCaseCounts)
{
    // /c/A/x/ does not lie under /C/a/: letter case makes them different folders.
    EXPECT_EQ(RootPaths(BuildSearchRoots({"/D/b/", "/C/a/", "/c/A/x/"}, true)), (Paths{"/C/a/", "/c/A/x/", "/D/b/"}));
    // "/C/a/x/" lies under "/C/a/" and is dropped.
    EXPECT_EQ(RootPaths(BuildSearchRoots({"/D/b/", "/C/a/", "/C/a/x/"}, true)), (Paths{"/C/a/", "/D/b/"}));
}

TEST(BuildSearchRootsTest, APrefixThatIsNotAParentStaysARoot)
{
    // The two folders only share a prefix, so neither covers the other, and both stay in the
    // blank-before-slash order.
    EXPECT_EQ(RootPaths(BuildSearchRoots({"/Photos/", "/Photos 2/"}, true)), (Paths{"/Photos 2/", "/Photos/"}));
}

TEST(BuildSearchRootsTest, DeepNestingKeepsOnlyTheTop)
{
    EXPECT_EQ(RootPaths(BuildSearchRoots({"/a/b/c/", "/a/b/", "/a/", "/a/b/d/", "/e/"}, true)), (Paths{"/a/", "/e/"}));
}

TEST(BuildSearchRootsTest, EntriesAreTakenUnchanged)
{
    // The list may hold an entry without its final slash; the root keeps the text as listed.
    EXPECT_EQ(RootPaths(BuildSearchRoots({"/Photos", "/Photos 2/x/", "/Photos/x/"}, true)),
              (Paths{"/Photos", "/Photos 2/x/"}));
}

TEST(BuildSearchRootsTest, EmptyListGivesNoRoots)
{
    EXPECT_TRUE(BuildSearchRoots({}, true).empty());
    EXPECT_TRUE(BuildSearchRoots({}, false).empty());
}

TEST(BuildExclusionsTest, KeepsTheOrderTheUserAddedThemIn)
{
    // Exclusions are neither sorted nor merged, so "/a/b/" stays even though "/a/" already covers
    // it.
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
    // With optLow off and optHigh on, the dialog's choice becomes kAccuracyHigh.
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
    // Lets the test framework print a failing case; the booleans print as 0 or 1, for example "110
    // -> " followed by the expected value.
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
    // 1234 marks a value that no button sets, so the last case can show that no chosen button
    // leaves the accuracy as it was.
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
    // Besides returning the parameters, the call reads the dialog into `variables`. The last
    // argument becomes isCheckSubFolders.
    const ScanParameters parameters = PrepareScanParameters(dialog, variables, "*.BMP;*.GIF;", true);
    EXPECT_EQ(parameters.filePattern, "*.BMP;*.GIF");
    EXPECT_EQ(parameters.maxResults, 1000);
    EXPECT_EQ(parameters.accuracy, kAccuracyModerate);
    // chkCrashProtection is left as the dialog has it by default, and the test expects that
    // default to be on.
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
    // Empty text stays empty, since there is no semicolon to drop.
    EXPECT_EQ(PrepareScanParameters(dialog, variables, "", false).filePattern, "");
}

}  // namespace
}  // namespace tallowmere
