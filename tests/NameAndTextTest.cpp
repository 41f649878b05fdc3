#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fileops/DuplicateListText.h"
#include "fileops/NameHelpers.h"
#include "scan/ResultOrder.h"
#include "setup/PhotoFormats.h"

namespace tallowmere {
namespace {

// --- Name helpers ---------------------------------------------------------------------------

struct NameCase {
    const char* path;
    const char* fileName;
    const char* folderPath;
    const char* baseName;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << '"' << c.path << '"';
}


class NameHelpersTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameHelpersTest, SplitAtTheLastSlash)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(GetFileName(c.path), c.fileName);
    EXPECT_EQ(GetFolderPath(c.path), c.folderPath);
    EXPECT_EQ(GetBaseName(c.path), c.baseName);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NameHelpersTest,
    ::testing::Values(NameCase{"/Photos/a.b.jpg", "a.b.jpg", "/Photos/", "a.b"},
                      NameCase{"/Photos/IMG.JPG", "IMG.JPG", "/Photos/", "IMG"},
                      NameCase{"/a/b/c/", "", "/a/b/c/", ""},
                      NameCase{"/x.jpg", "x.jpg", "/", "x"},
                      NameCase{"noslash.png", "", "", "noslash"},
                      NameCase{"", "", "", ""},
                      NameCase{"/p.d/readme", "readme", "/p.d/", "readme"},
                      NameCase{"/p/.hidden", ".hidden", "/p/", ""},
                      // A backslash is an ordinary character of a Linux name.
                      NameCase{"/p/back\\slash.jpg", "back\\slash.jpg", "/p/", "back\\slash"},
                      NameCase{"C:\\Photos\\a.jpg", "", "", "C:\\Photos\\a"}));

TEST(GetExtensionTest, IsTheDotAndTheTextAfterTheLastDot)
{
    EXPECT_EQ(GetExtension("a.b.jpg"), ".jpg");
    EXPECT_EQ(GetExtension("IMG.JPG"), ".JPG");
    EXPECT_EQ(GetExtension("name."), ".");
    EXPECT_EQ(GetExtension(".hidden"), ".hidden");
    EXPECT_EQ(GetExtension("abc"), ".abc");
    EXPECT_EQ(GetExtension(""), ".");
}

// --- Duplicates list text -------------------------------------------------------------------

TEST(DuplicateListTextTest, OneGroupZero)
{
    const std::vector<DuplicateListRow> rows = {{"0", "1.00 KB", "/p/A.jpg"}, {"0", "1.00 KB", "/q/B.jpg"}};
    EXPECT_EQ(BuildDuplicateListText(rows, "\r\n"),
              "\r\nDuplicate Group: 0;     File size: 1.00 KB\r\n    /p/A.jpg\r\n    /q/B.jpg");
}

TEST(DuplicateListTextTest, LaterGroupsFollowAnEmptyLine)
{
    const std::vector<DuplicateListRow> rows = {{"0", "10 bytes", "A"},
                                                {"0", "10 bytes", "B"},
                                                {"1", "2.00 MB", "C"},
                                                {"1", "2.00 MB", "D"}};
    EXPECT_EQ(BuildDuplicateListText(rows, "\n"),
              "\n"
              "Duplicate Group: 0;     File size: 10 bytes\n"
              "    A\n"
              "    B\n"
              "\n"
              "Duplicate Group: 1;     File size: 2.00 MB\n"
              "    C\n"
              "    D");
}

TEST(DuplicateListTextTest, AfterClearingTheFirstGroupNeedNotBeZero)
{
    const std::vector<DuplicateListRow> rows = {{"3", "5 bytes", "X"}, {"3", "6 bytes", "Y"}};
    // The header carries the size of the group's first row.
    EXPECT_EQ(BuildDuplicateListText(rows, "\n"), "\n\nDuplicate Group: 3;     File size: 5 bytes\n    X\n    Y");
}

TEST(DuplicateListTextTest, GroupTenIsNotGroupOne)
{
    const std::vector<DuplicateListRow> rows = {{"1", "1 bytes", "A"}, {"10", "1 bytes", "B"}};
    EXPECT_EQ(BuildDuplicateListText(rows, "\n"),
              "\n\nDuplicate Group: 1;     File size: 1 bytes\n    A"
              "\n\nDuplicate Group: 10;     File size: 1 bytes\n    B");
}

TEST(DuplicateListTextTest, NoRowsGiveNoText)
{
    EXPECT_EQ(BuildDuplicateListText({}, "\r\n"), "");
}

// --- Photo formats --------------------------------------------------------------------------

std::vector<bool> AllChecked()
{
    return std::vector<bool>(kPhotoFormatCount, true);
}

TEST(PhotoFormatsTest, DefaultIncludeAndExcludeTexts)
{
    const std::string include = DefaultIncludeText();
    EXPECT_EQ(include,
              "*.BMP;*.EXR;*.GIF;*.ICO;*.ICON;*.J2C;*.J2K;*.JP2;*.JPE;*.JPEG;*.JPG;*.PBM;*.PCT;*.PICT;*.PIC;*.PNG;"
              "*.PSD;*.PDD;*.TGA;*.TIF;*.TIFF;*.WBMP;");
    EXPECT_EQ(include.size(), 137u);

    std::vector<bool> defaults(kPhotoFormatCount);
    for (std::size_t i = 0; i < kPhotoFormatCount; ++i) defaults[i] = kPhotoFormats[i].isDefault;
    EXPECT_EQ(IncludeText(defaults), include);
    const std::string exclude = ExcludeText(defaults);
    EXPECT_EQ(exclude,
              "*.CR2;*.CRW;*.CUT;*.DC2;*.DCR;*.DCS;*.DSC;*.DDS;*.HDR;*.IFF;*.JIF;*.JNG;*.MNG;*.NEF;*.NRW;*.PCD;"
              "*.PCX;*.PPM;*.RAS;*.SGI;");
    EXPECT_EQ(exclude.size(), 120u);
}

TEST(PhotoFormatsTest, DefaultSetHasTwentyTwoEntries)
{
    const std::vector<std::size_t> expected = {0, 9, 10, 12, 13, 15, 16, 19, 20, 21, 22,
                                               26, 28, 30, 31, 32, 34, 35, 38, 39, 40, 41};
    std::vector<std::size_t> defaults;
    for (std::size_t i = 0; i < kPhotoFormatCount; ++i) {
        if (kPhotoFormats[i].isDefault) defaults.push_back(i);
    }
    EXPECT_EQ(defaults, expected);
}

TEST(PhotoFormatsTest, AllFortyTwo)
{
    EXPECT_EQ(IncludeText(AllChecked()).size(), 257u);
    EXPECT_EQ(ExcludeText(AllChecked()), "");
    EXPECT_EQ(IncludeText(std::vector<bool>(kPhotoFormatCount, false)), "");
    EXPECT_EQ(ExcludeText(std::vector<bool>(kPhotoFormatCount, false)).size(), 257u);
    // Entries the caller did not give count as unchecked.
    EXPECT_EQ(ExcludeText({}).size(), 257u);
}

TEST(PhotoFormatsTest, OnlyPng)
{
    std::vector<bool> checked(kPhotoFormatCount, false);
    checked[32] = true;
    EXPECT_EQ(IncludeText(checked), "*.PNG;");
}

TEST(PhotoFormatsTest, EveryPatternIsStarDotUpperCaseAndSemicolon)
{
    for (const auto& format : kPhotoFormats) {
        const std::string pattern = format.pattern;
        EXPECT_EQ(pattern.substr(0, 2), "*.") << pattern;
        EXPECT_EQ(pattern.back(), ';') << pattern;
        EXPECT_EQ(pattern.find(';'), pattern.size() - 1) << pattern;
    }
}

TEST(PhotoFormatsTest, EntryTexts)
{
    EXPECT_EQ(PhotoFormatEntryText(0), "*.BMP\t\t-  Windows or OS/2 Bitmap File");
    EXPECT_EQ(PhotoFormatEntryText(2), "*.CRW\t-  Canon Digital Camera RAW Image\t");
    EXPECT_EQ(PhotoFormatEntryText(13), "*.ICON\t-  Windows Icon");
    EXPECT_EQ(PhotoFormatEntryText(34), "*.PSD\t\t-  Adode Photoshop");
    EXPECT_EQ(PhotoFormatEntryText(35), "*.PDD \t-  Adobe Photoshop");
    EXPECT_EQ(PhotoFormatEntryText(41), "*.WBMP\t-  Wireless Bitmap");
    EXPECT_EQ(PhotoFormatEntryText(kPhotoFormatCount), "");
}

TEST(PhotoFormatsTest, ListOrderIsNotAlphabeticalInThreePlaces)
{
    const std::string all = IncludeText(AllChecked());
    EXPECT_LT(all.find("*.DSC;"), all.find("*.DDS;"));
    EXPECT_LT(all.find("*.PICT;"), all.find("*.PIC;"));
    EXPECT_LT(all.find("*.PSD;"), all.find("*.PDD;"));
}

// --- Results order --------------------------------------------------------------------------

std::vector<std::string> OrderedPaths(const std::vector<DuplicateEntry>& list)
{
    std::vector<std::string> paths;
    for (const std::size_t i : OrderDuplicateList(list)) paths.push_back(list[i].strPath);
    return paths;
}

struct ResultOrderCase {
    const char* name;
    std::vector<DuplicateEntry> list;
    std::vector<std::string> expected;  // paths in results-list order
};

void PrintTo(const ResultOrderCase& c, std::ostream* os) { *os << c.name; }

class ResultOrder : public ::testing::TestWithParam<ResultOrderCase> {};

TEST_P(ResultOrder, GivesTheListOrder)
{
    EXPECT_EQ(OrderedPaths(GetParam().list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultOrder,
    ::testing::Values(
        ResultOrderCase{"NeighboursInOneFolderByName",
                        {{"/Photos/b.jpg", 5, 0}, {"/Photos/a.jpg", 5, 0}},
                        {"/Photos/a.jpg", "/Photos/b.jpg"}},
        ResultOrderCase{"WithinAGroupByFolder", {{"/Photos/x.jpg", 5, 0}, {"/Backup/x.jpg", 5, 0}}, {"/Backup/x.jpg", "/Photos/x.jpg"}},
        ResultOrderCase{"GroupsKeepTheirNumberOrder",
                        {{"/z/1", 1, 0}, {"/y/1", 1, 0}, {"/a/2", 2, 1}, {"/b/2", 2, 1}, {"/a/3", 3, 2}, {"/b/3", 3, 2}},
                        {"/y/1", "/z/1", "/a/2", "/b/2", "/a/3", "/b/3"}},
        ResultOrderCase{"GroupOfSevenDigitsFollowsGroup999999",
                        {{"/a/x", 1, 999999}, {"/b/x", 1, 999999}, {"/a/y", 1, 1000000}, {"/b/y", 1, 1000000}},
                        {"/a/x", "/b/x", "/a/y", "/b/y"}},
        // b and a share a folder but /B/ stands between them: both keep the folder as key, and the
        // equal keys keep the order of the list.
        ResultOrderCase{"OneFolderNotNeighboursKeepListOrder",
                        {{"/A/b.jpg", 1, 0}, {"/B/c.jpg", 1, 0}, {"/A/a.jpg", 1, 0}},
                        {"/A/b.jpg", "/A/a.jpg", "/B/c.jpg"}},
        // /A/z ends group 0 and /A/y starts group 1 in the same folder. Were the rule applied across
        // the border, /A/y would get the key "/A/y" and sort after the sub-folder "/A/m/".
        ResultOrderCase{"NeighbourRuleStopsAtTheGroupBorder",
                        {{"/B/z", 1, 0}, {"/A/z", 1, 0}, {"/A/y", 2, 1}, {"/A/m/q", 2, 1}},
                        {"/A/z", "/B/z", "/A/y", "/A/m/q"}},
        // Upper case sorts before lower case byte by byte.
        ResultOrderCase{"TextIsComparedByBytes", {{"/photos/x", 1, 0}, {"/Photos/x", 1, 0}}, {"/Photos/x", "/photos/x"}},
        ResultOrderCase{"EmptyList", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallowmere
