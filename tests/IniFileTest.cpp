/*
 * Tests the settings-file helpers: setLogPath, which makes the program folder under a home folder,
 * and SaveIni and LoadIni, which write and read one key of settings.ini in a folder. Each test
 * works in its own TempTree, writing files by hand and reading them back raw to pin down the exact
 * text a save leaves. The cases cover layout and order, case-insensitive names, lines kept as
 * found, length and size limits, refused names and folders that fail. Last, a forked child reads
 * paths that are not regular files of at most 1 MiB, so a read that blocks or runs on fails
 * instead of hanging.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "setup/IniFile.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::TempTree;

// Reads the whole file in binary mode, so CR bytes and NULs come back exactly as stored.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names of the folder's entries other than settings.ini (left-over temporary files).
std::vector<std::string> Strays(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != "settings.ini") names.push_back(entry.path().filename().string());
    }
    // Sorted so two listings compare equal whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

// --- setLogPath -----------------------------------------------------------------------------

TEST(SetLogPathTest, CreatesTheProgramFolder)
{
    const TempTree tree;
    const std::string home = tree.Path("config");
    // The program folder is appended with a final slash and created when it is missing.
    EXPECT_EQ(setLogPath(home), home + "/Tallowmere/");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Tallowmere"));
}

TEST(SetLogPathTest, ATrailingSlashGivesNoDoubleSlash)
{
    const TempTree tree;
    // tree.Root() ends in a slash; whether one or two are given, the result has a single slash
    // before Tallowmere.
    EXPECT_EQ(setLogPath(tree.Root()), tree.Root() + "Tallowmere/");
    EXPECT_EQ(setLogPath(tree.Root() + "/"), tree.Root() + "Tallowmere/");
}

TEST(SetLogPathTest, AnExistingFolderIsFine)
{
    const TempTree tree;
    const std::string folder = tree.Folder("Tallowmere");
    tree.File("Tallowmere/settings.ini", "[A]\nb=c\n");
    // An existing folder is returned as is, and its settings file is not touched.
    EXPECT_EQ(setLogPath(tree.Root()), folder);
    EXPECT_EQ(ReadAll(folder + "settings.ini"), "[A]\nb=c\n");
}

TEST(SetLogPathTest, AFolderThatCannotBeMadeStillGivesThePath)
{
    const TempTree tree;
    // A regular file where the folder should go makes the folder impossible to create.
    const std::string blocker = tree.File("file", "x");
    EXPECT_EQ(setLogPath(blocker), blocker + "/Tallowmere/");
    // Save then fails and Load reads empty, though setLogPath gave no sign of trouble.
    EXPECT_FALSE(SaveIni(blocker + "/Tallowmere/", "Settings", "optLow", "True"));
    EXPECT_EQ(LoadIni(blocker + "/Tallowmere/", "Settings", "optLow"), "");
}

// --- Writing and reading --------------------------------------------------------------------

class IniFileTest : public ::testing::Test {
protected:
    std::string FileText() const { return ReadAll(folder + "settings.ini"); }
    void WriteFileText(const std::string& text) const { tree.File("settings.ini", text); }

    TempTree tree;
    // Initialised after tree, which is declared first; it ends in a slash like the other folders
    // passed here.
    std::string folder = tree.Root();
};

TEST_F(IniFileTest, MissingFileReadsEmptyAndCreatesNothing)
{
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "");
    // Reading a missing file does not create it.
    EXPECT_FALSE(std::filesystem::exists(folder + "settings.ini"));
}

TEST_F(IniFileTest, FormatsDialogOnAFreshSystem)
{
    ASSERT_TRUE(SaveIni(folder, "Include", "IncludeFormat", "*.PNG;"));
    ASSERT_TRUE(SaveIni(folder, "Exclude", "ExcludeFormat", ""));
    // Sections are appended in first-write order as [name] lines with key=value lines under them
    // and LF line ends; an empty value still writes key=.
    EXPECT_EQ(FileText(), "[Include]\nIncludeFormat=*.PNG;\n[Exclude]\nExcludeFormat=\n");
    EXPECT_EQ(LoadIni(folder, "Include", "IncludeFormat"), "*.PNG;");
    // An empty value reads like a missing key.
    EXPECT_EQ(LoadIni(folder, "Exclude", "ExcludeFormat"), "");
    EXPECT_EQ(LoadIni(folder, "Exclude", "Missing"), "");
    EXPECT_EQ(LoadIni(folder, "Missing", "IncludeFormat"), "");
    // No temporary file is left beside settings.ini after a save.
    EXPECT_TRUE(Strays(folder).empty());
}

TEST_F(IniFileTest, ARewriteReplacesInPlaceAndKeepsFirstWriteOrder)
{
    SaveIni(folder, "SubFolder", "isCheckSubFolders", "True");
    SaveIni(folder, "Settings", "sldMaxResults", "50000");
    SaveIni(folder, "Settings", "optLow", "True");
    SaveIni(folder, "SubFolder", "isCheckSubFolders", "False");
    SaveIni(folder, "Settings", "sldMaxResults", "900000");
    // Second writes replace the values where they stand, keeping the order of the first writes.
    EXPECT_EQ(FileText(), "[SubFolder]\nisCheckSubFolders=False\n[Settings]\nsldMaxResults=900000\noptLow=True\n");
    EXPECT_EQ(LoadIni(folder, "Settings", "sldMaxResults"), "900000");
    EXPECT_EQ(LoadIni(folder, "SubFolder", "isCheckSubFolders"), "False");
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCase)
{
    WriteFileText("[settings]\nSLDMAXRESULTS=1000\n");
    EXPECT_EQ(LoadIni(folder, "Settings", "sldMaxResults"), "1000");
    // The save finds the differently cased section and key; it keeps the header's spelling but
    // writes the key as given.
    ASSERT_TRUE(SaveIni(folder, "SETTINGS", "sldmaxresults", "2000"));
    EXPECT_EQ(LoadIni(folder, "Settings", "sldMaxResults"), "2000");
    EXPECT_EQ(FileText(), "[settings]\nsldmaxresults=2000\n");
}

TEST_F(IniFileTest, ValuesAreComparedByTheirReaderNotHere)
{
    // "true" and "01" come back exactly as written; only the reading Part decides what they mean.
    SaveIni(folder, "Settings", "optLow", "true");
    SaveIni(folder, "Settings", "chkHiddenFiles", "01");
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "true");
    EXPECT_EQ(LoadIni(folder, "Settings", "chkHiddenFiles"), "01");
}

TEST_F(IniFileTest, ANewKeyFollowsTheLastKeyOfItsSection)
{
    // The blank line before [B] stays where it is; a2 goes right after a1, not after the blank.
    WriteFileText("[A]\na1=1\n\n[B]\nb1=1\n");
    ASSERT_TRUE(SaveIni(folder, "A", "a2", "2"));
    ASSERT_TRUE(SaveIni(folder, "B", "b2", "2"));
    EXPECT_EQ(FileText(), "[A]\na1=1\na2=2\n\n[B]\nb1=1\nb2=2\n");
}

TEST_F(IniFileTest, ASectionWithoutKeysGetsTheKeyRightAfterItsHeader)
{
    // The comment line is not a key, so k goes straight after the header, above the comment.
    WriteFileText("[Empty]\n; note\n[Other]\nx=1\n");
    ASSERT_TRUE(SaveIni(folder, "Empty", "k", "v"));
    EXPECT_EQ(FileText(), "[Empty]\nk=v\n; note\n[Other]\nx=1\n");
}

TEST_F(IniFileTest, LinesTheProgramDidNotWriteAreKept)
{
    // Mixed CR LF and LF lines, comments, a line without '=', a key before any section and bytes
    // that are not valid UTF-8 must all survive a save of another key.
    const std::string foreign =
        "; written by hand\r\n"
        "# another comment\n"
        "\n"
        "a line without equals sign\n"
        "orphan=before any section\n"
        "[Settings]\r\n"
        "  optLow = True  \r\n"
        "name=caf\xE9 \xFF\xFE\n"
        "\t\n"
        "[Include]\n"
        "IncludeFormat=*.JPG;\n";
    WriteFileText(foreign);
    ASSERT_TRUE(SaveIni(folder, "Include", "IncludeFormat", "*.PNG;"));
    std::string expected = foreign;
    // 20 is the length of IncludeFormat=*.JPG;, and the new line has the same length; no other
    // line changes.
    expected.replace(expected.find("IncludeFormat=*.JPG;"), 20, "IncludeFormat=*.PNG;");
    EXPECT_EQ(FileText(), expected);
}

TEST_F(IniFileTest, CrLfFilesAndBlanksAroundNamesAndValues)
{
    // Blanks and tabs around section names, keys and values are trimmed on reading.
    WriteFileText("[ Settings ]\r\n  optLow = True  \r\n\tchkHiddenFiles\t=\t1\t\r\n[Include]\r\nIncludeFormat=*.JPG;\r\n");
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "True");
    EXPECT_EQ(LoadIni(folder, "Settings", "chkHiddenFiles"), "1");
    EXPECT_EQ(LoadIni(folder, "Include", "IncludeFormat"), "*.JPG;");
    ASSERT_TRUE(SaveIni(folder, "Settings", "optLow", "False"));
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "False");
    // Rewriting one key of a CRLF file leaves the other keys readable.
    EXPECT_EQ(LoadIni(folder, "Include", "IncludeFormat"), "*.JPG;");
}

TEST_F(IniFileTest, CommentsAndKeysOutsideTheSectionAreNotFound)
{
    // Keys before the first section, comments starting with ';' or '#', and keys of another
    // section do not answer for [Settings].
    WriteFileText("optLow=Before\n[Settings]\n;optLow=Comment\n#optLow=Hash\n[Other]\noptLow=Other\n");
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "");
    EXPECT_EQ(LoadIni(folder, "Settings", ";optLow"), "");
    EXPECT_EQ(LoadIni(folder, "Other", "optLow"), "Other");
}

TEST_F(IniFileTest, ARepeatedSectionReadsAndWritesTheSameKey)
{
    // [S] and [s] are the same section, given twice.
    WriteFileText("[S]\na=1\n[T]\nx=1\n[s]\nb=2\n");
    EXPECT_EQ(LoadIni(folder, "S", "b"), "2");
    ASSERT_TRUE(SaveIni(folder, "S", "b", "3"));
    EXPECT_EQ(LoadIni(folder, "S", "b"), "3");
    ASSERT_TRUE(SaveIni(folder, "S", "c", "4"));
    EXPECT_EQ(LoadIni(folder, "S", "c"), "4");
    // b is updated in the copy that holds it, while the new key c goes after the last key of the
    // first copy.
    EXPECT_EQ(FileText(), "[S]\na=1\nc=4\n[T]\nx=1\n[s]\nb=3\n");
}

TEST_F(IniFileTest, ReadingTrimsBlanksAndDropsNulCharacters)
{
    // The length 15 is passed because the literal holds a NUL, which would end it otherwise; '
    // \tab\0c \t' reads as abc.
    WriteFileText(std::string("[S]\nk= \tab\0c \t\n", 15));
    EXPECT_EQ(LoadIni(folder, "S", "k"), "abc");
}

TEST_F(IniFileTest, AValueReadsBackToAtMost399Bytes)
{
    // The read limit is 399 bytes, and the first 399 bytes of this value are 398 x and one blank.
    const std::string longValue = std::string(398, 'x') + " yz" + std::string(1000, 'w');
    ASSERT_TRUE(SaveIni(folder, "S", "long", longValue));
    ASSERT_TRUE(SaveIni(folder, "S", "exact", std::string(399, 'e')));
    ASSERT_TRUE(SaveIni(folder, "S", "after", "fine"));
    // The cut falls after the blank, which is then trimmed away.
    EXPECT_EQ(LoadIni(folder, "S", "long"), std::string(398, 'x'));
    EXPECT_EQ(LoadIni(folder, "S", "exact"), std::string(399, 'e'));
    EXPECT_EQ(LoadIni(folder, "S", "after"), "fine");
    // The file itself keeps the whole value.
    EXPECT_NE(FileText().find(longValue), std::string::npos);
}

TEST_F(IniFileTest, AllFortyTwoPatternsFitTheReadingLimit)
{
    // A 257-byte value is read back whole because it lies below the 399-byte limit.
    const std::string all(257, 'p');
    SaveIni(folder, "Include", "IncludeFormat", all);
    EXPECT_EQ(LoadIni(folder, "Include", "IncludeFormat"), all);
}

TEST_F(IniFileTest, LineBreaksInAValueAreDropped)
{
    // CR and LF are removed before writing, so the value stays on one line and the next key keeps
    // its own line.
    ASSERT_TRUE(SaveIni(folder, "S", "k", "one\r\ntwo\nthree"));
    ASSERT_TRUE(SaveIni(folder, "S", "next", "1"));
    EXPECT_EQ(LoadIni(folder, "S", "k"), "onetwothree");
    EXPECT_EQ(FileText(), "[S]\nk=onetwothree\nnext=1\n");
}

// None of these names could be found again: an empty name, a key with '=', a section with ']', a
// line break, or a key starting like a comment. Nothing is written for any of them.
TEST_F(IniFileTest, NamesThatCouldNotBeReadBackAreRefused)
{
    EXPECT_FALSE(SaveIni(folder, "S", "", "v"));
    EXPECT_FALSE(SaveIni(folder, "", "k", "v"));
    EXPECT_FALSE(SaveIni(folder, "S", "a=b", "v"));
    EXPECT_FALSE(SaveIni(folder, "S]x", "k", "v"));
    EXPECT_FALSE(SaveIni(folder, "S", "k\nx", "v"));
    EXPECT_FALSE(SaveIni(folder, "S", ";k", "v"));
    EXPECT_FALSE(std::filesystem::exists(folder + "settings.ini"));
}

TEST_F(IniFileTest, ALargeFileIsReadAndRewritten)
{
    // 20000 short keys and a 500000-byte value make the file large while keeping it under 1 MiB.
    std::string text = "[Noise]\n";
    for (int i = 0; i < 20000; ++i) text += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    text += "long=" + std::string(500'000, 'L') + "\n";
    text += "[Settings]\noptLow=True\n";
    ASSERT_LT(text.size(), 1024U * 1024U);
    WriteFileText(text);
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "True");
    EXPECT_EQ(LoadIni(folder, "Noise", "key19999"), "value 19999");
    // The long value reads back cut at 399 bytes.
    EXPECT_EQ(LoadIni(folder, "Noise", "long"), std::string(399, 'L'));
    ASSERT_TRUE(SaveIni(folder, "Settings", "optLow", "False"));
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "False");
    // True becomes False, one byte longer, and the rest of the file is rewritten unchanged.
    EXPECT_EQ(FileText().size(), text.size() + 1);
}

// A file of exactly 1 MiB is a settings file; a write that would make it larger is refused and
// leaves it as it was.
TEST_F(IniFileTest, OneMebibyteIsTheLimitForReadingAndWriting)
{
    std::string text = "[Settings]\noptLow=True\n[Padding]\npad=";
    // The padding fills the file to exactly 1024 * 1024 bytes, counting the text so far and the
    // final line break.
    text += std::string(1024 * 1024 - text.size() - 1, 'p') + "\n";
    ASSERT_EQ(text.size(), 1024U * 1024U);
    WriteFileText(text);
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "True");
    // Nope has the length of True, so the file stays at 1 MiB and the save is allowed.
    ASSERT_TRUE(SaveIni(folder, "Settings", "optLow", "Nope"));
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "Nope");
    // False is one byte longer and would push the file past 1 MiB, so the save is refused and Nope
    // remains.
    EXPECT_FALSE(SaveIni(folder, "Settings", "optLow", "False"));
    EXPECT_EQ(LoadIni(folder, "Settings", "optLow"), "Nope");
    EXPECT_EQ(FileText().size(), 1024U * 1024U);
    EXPECT_TRUE(Strays(folder).empty());
}

TEST_F(IniFileTest, ALastLineWithoutLineBreak)
{
    WriteFileText("[S]\na=1");
    EXPECT_EQ(LoadIni(folder, "S", "a"), "1");
    ASSERT_TRUE(SaveIni(folder, "S", "b", "2"));
    // A line break is added after the last line before the new key goes in.
    EXPECT_EQ(FileText(), "[S]\na=1\nb=2\n");
}

TEST_F(IniFileTest, AFolderInThePlaceOfTheFileIsNotReplaced)
{
    // A folder named settings.ini: the save fails, the read is empty, the folder stays and no
    // temporary file is left.
    tree.Folder("settings.ini");
    EXPECT_FALSE(SaveIni(folder, "S", "k", "v"));
    EXPECT_EQ(LoadIni(folder, "S", "k"), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "settings.ini"));
    EXPECT_TRUE(Strays(folder).empty());
}

TEST_F(IniFileTest, AMissingFolderFailsQuietly)
{
    // Neither function creates a missing folder.
    EXPECT_FALSE(SaveIni(folder + "missing/", "S", "k", "v"));
    EXPECT_EQ(LoadIni(folder + "missing/", "S", "k"), "");
}

TEST_F(IniFileTest, PermissionsOfTheFileAreKept)
{
    WriteFileText("[S]\nk=1\n");
    // Mode 0600 must still hold after the save has replaced the file's text.
    ASSERT_EQ(::chmod((folder + "settings.ini").c_str(), 0600), 0);
    ASSERT_TRUE(SaveIni(folder, "S", "k", "2"));
    struct stat status {};
    ASSERT_EQ(::stat((folder + "settings.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(IniFileTest, ALinkedSettingsFileStaysALink)
{
    const std::string target = tree.File("dotfiles/settings.ini", "[S]\nk=1\n");
    // settings.ini is made a link to a file in another folder.
    ASSERT_EQ(::symlink(target.c_str(), (folder + "settings.ini").c_str()), 0);
    ASSERT_TRUE(SaveIni(folder, "S", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "settings.ini"));
    // The save writes through the link into the target and leaves settings.ini a link, with no
    // temporary file next to the target.
    EXPECT_EQ(ReadAll(target), "[S]\nk=2\n");
    EXPECT_EQ(LoadIni(folder, "S", "k"), "2");
    EXPECT_TRUE(Strays(tree.Path("dotfiles")).empty());
}

TEST_F(IniFileTest, AFolderWithoutFinalSlashStillFindsTheFile)
{
    SaveIni(folder, "S", "k", "v");
    // The test's name has this folder without a final slash; LoadIni must still find settings.ini
    // in it.
    EXPECT_EQ(LoadIni(tree.Path(""), "S", "k"), "v");
}

// --- Something other than a settings file in its place ---------------------------------------

// Reads a value in a child process that an alarm ends after 10 s and that may take at most 256 MiB
// more memory: a read that blocks or never ends fails the test instead of hanging it or filling
// the machine's memory. Nothing when the child did not finish on its own.
std::optional<std::string> LoadIniInAChild(const std::string& folder, const std::string& section, const std::string& key)
{
    int channel[2];
    // Without a pipe the value could not come back, so no child is started.
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(10);
        // The cap is the child's current size from /proc/self/statm, pages times the page size,
        // plus 256 << 20 bytes (256 MiB) for the read.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256 << 20);
        const rlimit memory{cap, cap};
        ::setrlimit(RLIMIT_AS, &memory);
        const std::string value = LoadIni(folder, section, key);
        // The exit status is 0 only when the whole value went into the pipe. _exit ends the child
        // without running exit handlers or flushing the parent's copied streams.
        const bool isSent = ::write(channel[1], value.data(), value.size()) == static_cast<ssize_t>(value.size());
        ::_exit(isSent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string value;
    char buffer[4096];
    // read returns 0 only when every write end is closed, which is why the parent closed its own
    // end first; the child's end closes as it exits.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) value.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    // A failed fork gives child < 0; the read above then ended at once on the closed pipe.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return std::nullopt;
    // A child ended by the alarm or by running out of memory has not exited normally, so no value
    // is returned.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return value;
}

// One kind of thing put where settings.ini goes, with the name used for the test instance.
struct UnusableCase {
    const char* name;
    // Puts the thing in the place of settings.ini; returns a description of it to compare after.
    std::function<std::string(const TempTree& tree, const std::string& file)> make;
};

// gtest prints the case by its name instead of the raw bytes of the struct and its std::function.
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

// What a path is, without following a link: the kind, a link's target, a file's size.
std::string Describe(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISDIR(st.st_mode)) return "folder";
    // The size and the first 24 bytes make any change to the file's length or contents show in the
    // comparison.
    return "file of " + std::to_string(st.st_size) + " bytes, " + ReadAll(path).substr(0, 24);
}

class UnusableSettingsFile : public ::testing::TestWithParam<UnusableCase> {};

// Something that is not a regular file of at most 1 MiB reads as a missing file, without blocking
// or reading on and on, and no write ever replaces it.
TEST_P(UnusableSettingsFile, ReadsAsMissingAndIsNeverReplaced)
{
    const TempTree tree;
    const std::string folder = tree.Root();
    const std::string file = folder + "settings.ini";
    const std::string before = GetParam().make(tree, file);
    // The maker returns what it meant to build, so comparing with Describe fails early when mkfifo
    // or symlink did not work.
    ASSERT_EQ(before, Describe(file));
    const std::vector<std::string> others = Strays(folder);

    // The result must be exactly an empty value; nullopt would mean the child blocked, ran out of
    // memory or crashed.
    EXPECT_EQ(LoadIniInAChild(folder, "Settings", "optLow"), std::optional<std::string>(""));
    EXPECT_FALSE(SaveIni(folder, "Settings", "optLow", "False"));
    EXPECT_FALSE(SaveIni(folder, "SubFolder", "isCheckSubFolders", "True"));
    // Neither failed save changed what is there or left another file in the folder.
    EXPECT_EQ(Describe(file), before);
    EXPECT_EQ(Strays(folder), others);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableSettingsFile,
    ::testing::Values(
        UnusableCase{"Fifo",
                     [](const TempTree&, const std::string& file) {
                         // Opening a fifo for reading waits for a writer, so a read that opened it
                         // would block.
                         return ::mkfifo(file.c_str(), 0644) == 0 ? "fifo" : "mkfifo failed";
                     }},
        UnusableCase{"LinkToDevZero",
                     [](const TempTree&, const std::string& file) {
                         // /dev/zero never ends, so a read that follows the link would go on until
                         // memory ran out.
                         return ::symlink("/dev/zero", file.c_str()) == 0 ? "link to /dev/zero" : "symlink failed";
                     }},
        UnusableCase{"LargerThanOneMebibyte",
                     [](const TempTree& tree, const std::string& file) {
                         const std::string head = "[Settings]\noptLow=True\n";
                         // One byte over 1 MiB, with a readable optLow at the top that must still
                         // not be found.
                         tree.File("settings.ini", head + std::string(1024 * 1024 + 1 - head.size(), '#'));
                         return Describe(file);
                     }},
        UnusableCase{"LinkToALargerFile",
                     [](const TempTree& tree, const std::string& file) {
                         // The target is over 2 MiB while the link itself is small, so the size
                         // has to come from what the link points to.
                         const std::string target = tree.File("big.ini", "[Settings]\noptLow=True\n" + std::string(2 << 20, ';'));
                         return ::symlink(target.c_str(), file.c_str()) == 0 ? "link to " + target : "symlink failed";
                     }},
        UnusableCase{"Folder",
                     [](const TempTree& tree, const std::string&) {
                         tree.Folder("settings.ini");
                         return std::string("folder");
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallowmere
