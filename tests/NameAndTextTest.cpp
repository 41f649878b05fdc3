/*
 * Tests three pure helpers and one scan run. The path helpers split a path at its last forward
 * slash and its file name at its last dot. BuildDuplicateListText turns rows of group id, size
 * text and path into a grouped report. The photo format table, taken in table order, is rendered
 * into semicolon-joined include and exclude pattern texts and into tab-padded list entries. The
 * last test runs RunScan with those pattern texts over a temporary tree to show that matching a
 * pattern ignores letter case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fileops/DuplicateListText.h"
#include "fileops/NameHelpers.h"
#include "scan/RunScan.h"
#include "setup/PhotoFormats.h"
#include "support/RecordingObserver.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

// --- Name helpers ---------------------------------------------------------------------------

struct NameCase {
    const char* path;
    const char* fileName;
    // Holds the trailing slash, so folder plus file name gives back the path whenever a slash is
    // present.
    const char* folderPath;
    // The file name's text before its last dot, or the whole file name when it has no dot.
    const char* baseName;
};

// Lets gtest name a failing case by its quoted path instead of dumping the raw struct bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << '"' << c.path << '"';
}


class NameHelpersTest : public ::testing::TestWithParam<NameCase> {};

// Each helper is checked on its own, so one case can show that they disagree about a path with no
// slash.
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

// Only the text from the last dot on is returned; case is kept as it was.
TEST(GetExtensionTest, IsTheDotAndTheTextAfterTheLastDot)
{
    EXPECT_EQ(GetExtension("a.b.jpg"), ".jpg");
    EXPECT_EQ(GetExtension("IMG.JPG"), ".JPG");
    EXPECT_EQ(GetExtension("name."), ".");
    EXPECT_EQ(GetExtension(".hidden"), ".hidden");
    // With no dot at all, the result is still the whole name after a dot, so callers never get an
    // empty extension.
    EXPECT_EQ(GetExtension("abc"), ".abc");
    // An empty name gives a lone dot, not an empty string.
    EXPECT_EQ(GetExtension(""), ".");
}

// --- Duplicates list text -------------------------------------------------------------------

TEST(DuplicateListTextTest, OneGroupZero)
{
    // Each row is group id, size text and path, and the rows of one group sit next to each other.
    const std::vector<DuplicateListRow> rows = {{"0", "1.00 KB", "/p/A.jpg"}, {"0", "1.00 KB", "/q/B.jpg"}};
    // The text opens with one line break, each path is indented four spaces, and nothing follows
    // the last path.
    EXPECT_EQ(BuildDuplicateListText(rows, "\r\n"),
              "\r\nDuplicate Group: 0;     File size: 1.00 KB\r\n    /p/A.jpg\r\n    /q/B.jpg");
}

TEST(DuplicateListTextTest, LaterGroupsFollowAnEmptyLine)
{
    const std::vector<DuplicateListRow> rows = {{"0", "10 bytes", "A"},
                                                {"0", "10 bytes", "B"},
                                                {"1", "2.00 MB", "C"},
                                                {"1", "2.00 MB", "D"}};
    // Each new group's header comes after a blank line; the line break passed in is used for every
    // break.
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
    // The same group id on both rows keeps them under one header even though their size texts
    // differ.
    const std::vector<DuplicateListRow> rows = {{"3", "5 bytes", "X"}, {"3", "6 bytes", "Y"}};
    // The header carries the size of the group's first row.
    EXPECT_EQ(BuildDuplicateListText(rows, "\n"), "\n\nDuplicate Group: 3;     File size: 5 bytes\n    X\n    Y");
}

TEST(DuplicateListTextTest, GroupTenIsNotGroupOne)
{
    // Groups are told apart by the whole id string, so a "10" that begins with "1" still opens a
    // new group.
    const std::vector<DuplicateListRow> rows = {{"1", "1 bytes", "A"}, {"10", "1 bytes", "B"}};
    EXPECT_EQ(BuildDuplicateListText(rows, "\n"),
              "\n\nDuplicate Group: 1;     File size: 1 bytes\n    A"
              "\n\nDuplicate Group: 10;     File size: 1 bytes\n    B");
}

TEST(DuplicateListTextTest, NoRowsGiveNoText)
{
    // An empty row list gives an empty string, not even the leading line break.
    EXPECT_EQ(BuildDuplicateListText({}, "\r\n"), "");
}

// --- Photo formats --------------------------------------------------------------------------

std::vector<bool> AllChecked()
{
    // One true flag per table entry, so every pattern is included.
    return std::vector<bool>(kPhotoFormatCount, true);
}

// The original 42 entries as settings files written before hold them.
const std::string kClassicAll =
    "*.BMP;*.CR2;*.CRW;*.CUT;*.DC2;*.DCR;*.DCS;*.DSC;*.DDS;*.EXR;*.GIF;*.HDR;*.ICO;*.ICON;*.IFF;*.J2C;*.J2K;*.JIF;"
    "*.JNG;*.JP2;*.JPE;*.JPEG;*.JPG;*.MNG;*.NEF;*.NRW;*.PBM;*.PCD;*.PCT;*.PCX;*.PICT;*.PIC;*.PNG;*.PPM;*.PSD;*.PDD;"
    "*.RAS;*.SGI;*.TGA;*.TIF;*.TIFF;*.WBMP;";
// The 22 classic entries whose table flag marks them as defaults, in table order.
const std::string kClassicDefaults =
    "*.BMP;*.EXR;*.GIF;*.ICO;*.ICON;*.J2C;*.J2K;*.JP2;*.JPE;*.JPEG;*.JPG;*.PBM;*.PCT;*.PICT;*.PIC;*.PNG;"
    "*.PSD;*.PDD;*.TGA;*.TIF;*.TIFF;*.WBMP;";
// The other 20 classic entries, in table order; together with the defaults they make up all 42.
const std::string kClassicNonDefaults =
    "*.CR2;*.CRW;*.CUT;*.DC2;*.DCR;*.DCS;*.DSC;*.DDS;*.HDR;*.IFF;*.JIF;*.JNG;*.MNG;*.NEF;*.NRW;*.PCD;"
    "*.PCX;*.PPM;*.RAS;*.SGI;";
// Four new entries that the table marks as defaults; they follow directly after the 42 classic
// ones.
const std::string kNewDefaults = "*.HEIC;*.HEIF;*.AVIF;*.WEBP;";
// The remaining new entries, which are not defaults; they close the table, so it holds 57 entries
// in all.
const std::string kNewRawAndJxl = "*.DNG;*.CR3;*.ARW;*.SR2;*.ORF;*.RW2;*.RAF;*.PEF;*.SRW;*.X3F;*.JXL;";

TEST(PhotoFormatsTest, TheOriginalFortyTwoComeFirstUnchanged)
{
    ASSERT_EQ(kClassicPhotoFormatCount, 42u);
    // 42 patterns of the form "*.EXT;" take the extension lengths plus 3 characters each, 257
    // characters here.
    EXPECT_EQ(kClassicAll.size(), 257u);
    std::vector<bool> classic(kPhotoFormatCount, false);
    // Checks only the first 42 flags, so the texts show exactly where the classic block ends.
    std::fill(classic.begin(), classic.begin() + kClassicPhotoFormatCount, true);
    EXPECT_EQ(IncludeText(classic), kClassicAll);
    EXPECT_EQ(IncludeText(AllChecked()), kClassicAll + kNewDefaults + kNewRawAndJxl);
    // The exclude text lists the unchecked patterns in the same table order as the include text.
    EXPECT_EQ(ExcludeText(classic), kNewDefaults + kNewRawAndJxl);
}

TEST(PhotoFormatsTest, DefaultIncludeAndExcludeTexts)
{
    const std::string include = DefaultIncludeText();
    // 22 classic defaults in 137 characters, a length check that catches a pattern added or
    // dropped by mistake.
    EXPECT_EQ(kClassicDefaults.size(), 137u);
    EXPECT_EQ(include, kClassicDefaults + kNewDefaults);

    std::vector<bool> defaults(kPhotoFormatCount);
    // Builds the flags straight from the table so that IncludeText(defaults) can be compared with
    // DefaultIncludeText.
    for (std::size_t i = 0; i < kPhotoFormatCount; ++i) defaults[i] = kPhotoFormats[i].isDefault;
    EXPECT_EQ(IncludeText(defaults), include);
    EXPECT_EQ(kClassicNonDefaults.size(), 120u);
    EXPECT_EQ(ExcludeText(defaults), kClassicNonDefaults + kNewRawAndJxl);
}

TEST(PhotoFormatsTest, DefaultSetIsTheOriginalTwentyTwoAndTheNewConsumerFormats)
{
    // Table indices 0 to 41 are classic and 42 to 45 are the four new defaults (HEIC, HEIF, AVIF,
    // WEBP).
    const std::vector<std::size_t> expected = {0,  9,  10, 12, 13, 15, 16, 19, 20, 21, 22, 26, 28,
                                               30, 31, 32, 34, 35, 38, 39, 40, 41, 42, 43, 44, 45};
    std::vector<std::size_t> defaults;
    for (std::size_t i = 0; i < kPhotoFormatCount; ++i) {
        if (kPhotoFormats[i].isDefault) defaults.push_back(i);
    }
    EXPECT_EQ(defaults, expected);
}

TEST(PhotoFormatsTest, AllAndNone)
{
    EXPECT_EQ(ExcludeText(AllChecked()), "");
    EXPECT_EQ(IncludeText(std::vector<bool>(kPhotoFormatCount, false)), "");
    // Nothing checked excludes every pattern, in the same order as all checked includes them.
    EXPECT_EQ(ExcludeText(std::vector<bool>(kPhotoFormatCount, false)), IncludeText(AllChecked()));
    // Entries the caller did not give count as unchecked.
    EXPECT_EQ(ExcludeText({}), IncludeText(AllChecked()));
}

TEST(PhotoFormatsTest, OnlyPng)
{
    std::vector<bool> checked(kPhotoFormatCount, false);
    // Index 32 is *.PNG in the table order shown by kClassicAll.
    checked[32] = true;
    EXPECT_EQ(IncludeText(checked), "*.PNG;");
}

TEST(PhotoFormatsTest, EveryPatternIsStarDotUpperCaseAndSemicolonAndUnique)
{
    std::set<std::string> seen;
    for (const auto& format : kPhotoFormats) {
        const std::string pattern = format.pattern;
        EXPECT_EQ(pattern.substr(0, 2), "*.") << pattern;
        EXPECT_EQ(pattern.back(), ';') << pattern;
        // The only semicolon is the last character, so joining patterns never runs two of them
        // together.
        EXPECT_EQ(pattern.find(';'), pattern.size() - 1) << pattern;
        EXPECT_TRUE(std::none_of(pattern.begin(), pattern.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            << pattern;
        // insert returns false on a repeated pattern, which would show up twice in the include
        // text.
        EXPECT_TRUE(seen.insert(pattern).second) << pattern;
    }
}

TEST(PhotoFormatsTest, EntryTexts)
{
    // The tab padding after each pattern varies from entry to entry, so each expected string keeps
    // its exact tabs and spaces.
    EXPECT_EQ(PhotoFormatEntryText(0), "*.BMP\t\t-  Windows or OS/2 Bitmap File");
    EXPECT_EQ(PhotoFormatEntryText(2), "*.CRW\t-  Canon Digital Camera RAW Image\t");
    EXPECT_EQ(PhotoFormatEntryText(13), "*.ICON\t-  Windows Icon");
    EXPECT_EQ(PhotoFormatEntryText(34), "*.PSD\t\t-  Adode Photoshop");
    EXPECT_EQ(PhotoFormatEntryText(35), "*.PDD \t-  Adobe Photoshop");
    EXPECT_EQ(PhotoFormatEntryText(41), "*.WBMP\t-  Wireless Bitmap");
    EXPECT_EQ(PhotoFormatEntryText(42), "*.HEIC\t-  High Efficiency Image Coding");
    EXPECT_EQ(PhotoFormatEntryText(46), "*.DNG\t\t-  Adobe Digital Negative Raw Image");
    EXPECT_EQ(PhotoFormatEntryText(kPhotoFormatCount - 1), "*.JXL\t\t-  JPEG XL Image");
    // An index past the end gives an empty string instead of reading outside the table.
    EXPECT_EQ(PhotoFormatEntryText(kPhotoFormatCount), "");
}

TEST(PhotoFormatsTest, ListOrderIsNotAlphabeticalInThreePlaces)
{
    const std::string all = IncludeText(AllChecked());
    // Each pair sits in table order against the alphabet, and the texts must keep it.
    EXPECT_LT(all.find("*.DSC;"), all.find("*.DDS;"));
    EXPECT_LT(all.find("*.PICT;"), all.find("*.PIC;"));
    EXPECT_LT(all.find("*.PSD;"), all.find("*.PDD;"));
}

// A copy under every new pattern, named in lower case beside one in upper case: the default
// formats find the consumer formats' pairs and leave camera RAW and JPEG XL out; all formats
// find every pair.
TEST(PhotoFormatsTest, TodaysFormatsScanInAnyLetterCase)
{
    const testing::TempTree tree;
    std::vector<std::pair<std::string, std::string>> pairs;  // lower-case name, upper-case copy
    for (std::size_t i = kClassicPhotoFormatCount; i < kPhotoFormatCount; ++i) {
        // Strips the leading "*." and, on the next line, the trailing ';', leaving the bare
        // upper-case extension.
        std::string extension = std::string(kPhotoFormats[i].pattern).substr(2);
        extension.pop_back();
        std::string lower = extension;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        // A size and fill seed that differ for every format, so two different formats' files never
        // match each other.
        const std::string content = testing::TempTree::Bytes(200 + i, static_cast<uint32_t>(i));
        // The lower-case name sits in library and its upper-case twin in library/copies, so only a
        // scan of subfolders can pair them.
        pairs.emplace_back(tree.File("library/IMG_" + std::to_string(i) + "." + lower, content),
                           tree.File("library/copies/IMG_" + std::to_string(i) + "." + extension, content));
    }
    // Runs one complete scan of library with the given include text and returns the set of every
    // path listed as a duplicate.
    const auto grouped = [&](const std::string& includeText) {
        ScanSetup setup;
        setup.lstFolders = {tree.Folder("library")};
        setup.isCheckSubFolders = true;
        setup.includeText = includeText;
        setup.options.sldMaxResults = 0;
        ScanParameters optionVariables;
        ScanState state;
        ScanControl control;
        testing::RecordingObserver observer;
        ScanClock clock;
        RunScan(setup, optionVariables, state, control, observer, clock);
        std::set<std::string> paths;
        for (const DuplicateEntry& entry : state.duplicates) paths.insert(entry.path);
        return paths;
    };

    std::set<std::string> consumer;
    std::set<std::string> all;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        all.insert({pairs[k].first, pairs[k].second});
        // Index k of pairs matches table entry 42 + k, so the table's default flag decides which
        // pairs the default text should find.
        if (kPhotoFormats[kClassicPhotoFormatCount + k].isDefault) consumer.insert({pairs[k].first, pairs[k].second});
    }
    // Four new default formats with two files each.
    EXPECT_EQ(consumer.size(), 8u);
    EXPECT_EQ(grouped(DefaultIncludeText()), consumer);
    // With every format checked, the RAW and JPEG XL pairs are found too.
    EXPECT_EQ(grouped(IncludeText(AllChecked())), all);
}

}  // namespace
}  // namespace tallowmere
