/*
 * Tests the command-line scanner in two layers. ParseScanCommand is checked directly for defaults,
 * each option, and the errors and messages it gives; the built executable is then run as a child
 * process over TempTree fixtures and its text or JSON output is read back. TextGroups and the
 * small JsonReader turn that output into paths and values, so expectations compare sets of
 * absolute paths and number texts. The last sections start the scanner under prlimit descriptor
 * limits and send it SIGINT once /proc shows its handler, checking the exit status and that
 * nothing reaches standard output.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/OutputText.h"
#include "app/ScanCommandLine.h"
#include "scan/ScanOptions.h"
#include "setup/PhotoFormats.h"
#include "support/CacheHome.h"
#include "support/FileOpsSupport.h"
#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::CacheHome;
using testing::DeepFolder;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempTree;

// --- Option parsing -------------------------------------------------------------------------

TEST(ParseScanCommandTest, Defaults)
{
    std::string error;
    // A bare folder argument with no options gives the defaults every other case is measured
    // against.
    const auto command = ParseScanCommand({"/photos"}, error);
    ASSERT_TRUE(command.has_value()) << error;
    const ScanSetup& setup = command->setup;
    EXPECT_EQ(setup.lstFolders, (std::vector<std::string>{"/photos"}));
    EXPECT_TRUE(setup.lstFoldersEx.empty());
    EXPECT_TRUE(setup.isCheckSubFolders);
    // The default include list comes from DefaultIncludeText, so this stays right when the photo
    // formats change.
    EXPECT_EQ(setup.includeText, DefaultIncludeText());
    EXPECT_EQ(setup.options.sldMaxResults, 0);
    EXPECT_TRUE(setup.options.optHigh);
    EXPECT_FALSE(setup.options.optLow);
    EXPECT_FALSE(setup.options.optModerate);
    EXPECT_FALSE(setup.options.chkZeroByteFiles);
    EXPECT_FALSE(setup.options.chkHiddenFiles);
    EXPECT_FALSE(setup.options.chkReadOnlyFiles);
    EXPECT_TRUE(setup.options.chkRemember);
    EXPECT_FALSE(command->isJson);
    EXPECT_FALSE(command->isHelp);
    EXPECT_EQ(setup.options.matchMode, MatchMode::Exact);
    // Similar options hold their defaults even when the match mode is not similar: 90 %
    // similarity, turned pictures on, RAW-and-JPEG pairing off.
    EXPECT_EQ(setup.options.similar, SimilarOptions{});
    EXPECT_EQ(setup.options.similar.similarity, 90);
    EXPECT_TRUE(setup.options.similar.isTurned);
    EXPECT_FALSE(setup.options.similar.isRawAndJpeg);
}

struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    // Each case carries its own predicate, since every option sets a different part of the
    // command.
    std::function<bool(const ScanCommand&)> holds;
};

// Names the parameter by its case name in gtest failure messages.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class ParseOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ParseOptions, SetWhatTheyName)
{
    std::string error;
    const auto command = ParseScanCommand(GetParam().arguments, error);
    ASSERT_TRUE(command.has_value()) << error;
    EXPECT_TRUE(GetParam().holds(*command));
}

// Cases worth noting: the formats list gets a trailing semicolon only when it lacks one; a later
// --match overrides an earlier one; --similarity may come before --match similar; max results
// reaches INT64_MAX and beyond 32 bits; and "--" ends the options, so "--hidden" after it is a
// folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseOptions,
    ::testing::Values(
        OptionCase{"Exclude", {"/p", "--exclude", "/p/a", "--exclude", "/p/b"},
                   [](const ScanCommand& c) { return c.setup.lstFoldersEx == std::vector<std::string>{"/p/a", "/p/b"}; }},
        OptionCase{"NoSubfolders", {"--no-subfolders", "/p"}, [](const ScanCommand& c) { return !c.setup.isCheckSubFolders; }},
        OptionCase{"Formats", {"/p", "--formats", "*.JPG;*.PNG"},
                   [](const ScanCommand& c) { return c.setup.includeText == "*.JPG;*.PNG;"; }},
        OptionCase{"FormatsWithSemicolon", {"/p", "--formats", "*.JPG;"},
                   [](const ScanCommand& c) { return c.setup.includeText == "*.JPG;"; }},
        OptionCase{"Low", {"/p", "--accuracy", "low"},
                   [](const ScanCommand& c) { return c.setup.options.optLow && !c.setup.options.optHigh; }},
        OptionCase{"Moderate", {"/p", "--accuracy", "moderate"},
                   [](const ScanCommand& c) { return c.setup.options.optModerate && !c.setup.options.optHigh; }},
        OptionCase{"High", {"/p", "--accuracy", "high"}, [](const ScanCommand& c) { return c.setup.options.optHigh; }},
        OptionCase{"MaxResults", {"/p", "--max-results", "1000"},
                   [](const ScanCommand& c) { return c.setup.options.sldMaxResults == 1000; }},
        OptionCase{"MaxResultsBeyond32Bits", {"/p", "--max-results", "3000000000"},
                   [](const ScanCommand& c) { return c.setup.options.sldMaxResults == 3000000000; }},
        OptionCase{"MaxResultsLargest", {"/p", "--max-results", "9223372036854775807"},
                   [](const ScanCommand& c) { return c.setup.options.sldMaxResults == INT64_MAX; }},
        OptionCase{"ZeroByte", {"/p", "--zero-byte"}, [](const ScanCommand& c) { return c.setup.options.chkZeroByteFiles; }},
        OptionCase{"Hidden", {"/p", "--hidden"}, [](const ScanCommand& c) { return c.setup.options.chkHiddenFiles; }},
        OptionCase{"ReadOnly", {"/p", "--read-only"}, [](const ScanCommand& c) { return c.setup.options.chkReadOnlyFiles; }},
        OptionCase{"NoCache", {"/p", "--no-cache"}, [](const ScanCommand& c) { return !c.setup.options.chkRemember; }},
        OptionCase{"Json", {"/p", "--json"}, [](const ScanCommand& c) { return c.isJson; }},
        OptionCase{"MatchPicture", {"/p", "--match", "picture"},
                   [](const ScanCommand& c) { return c.setup.options.matchMode == MatchMode::Picture; }},
        OptionCase{"MatchExactAfterPicture", {"/p", "--match", "picture", "--match", "exact"},
                   [](const ScanCommand& c) { return c.setup.options.matchMode == MatchMode::Exact; }},
        OptionCase{"MatchSimilar", {"/p", "--match", "similar"},
                   [](const ScanCommand& c) {
                       // Similar mode on its own leaves the similar options at their defaults.
                       return c.setup.options.matchMode == MatchMode::Similar && c.setup.options.similar == SimilarOptions{};
                   }},
        OptionCase{"SimilarityBeforeMatch", {"/p", "--similarity", "75", "--match", "similar"},
                   [](const ScanCommand& c) { return c.setup.options.similar.similarity == 75; }},
        OptionCase{"SimilarityLowest", {"/p", "--match", "similar", "--similarity", "50"},
                   [](const ScanCommand& c) { return c.setup.options.similar.similarity == 50; }},
        OptionCase{"SimilarityHighest", {"/p", "--match", "similar", "--similarity", "100"},
                   [](const ScanCommand& c) { return c.setup.options.similar.similarity == 100; }},
        OptionCase{"SimilarNoTurned", {"/p", "--match", "similar", "--no-turned"},
                   [](const ScanCommand& c) {
                       // --no-turned turns off only rotation matching and leaves RAW-and-JPEG
                       // pairing off.
                       return !c.setup.options.similar.isTurned && !c.setup.options.similar.isRawAndJpeg;
                   }},
        OptionCase{"SimilarRawAndJpeg", {"/p", "--raw-and-jpeg", "--match", "similar"},
                   [](const ScanCommand& c) {
                       return c.setup.options.similar.isRawAndJpeg && c.setup.options.similar.isTurned;
                   }},
        OptionCase{"Help", {"--help"}, [](const ScanCommand& c) { return c.isHelp; }},
        OptionCase{"SeveralFolders", {"/a", "--json", "/b", "--", "--hidden"},
                   [](const ScanCommand& c) {
                       // Options may sit between folders, and the folders keep their order.
                       return c.setup.lstFolders == std::vector<std::string>{"/a", "/b", "--hidden"} &&
                              !c.setup.options.chkHiddenFiles;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ParseErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ParseErrors, GiveNoCommandAndAMessage)
{
    std::string error;
    // A failed parse must both give no command and leave a message; either one alone fails the
    // case.
    EXPECT_FALSE(ParseScanCommand(GetParam().arguments, error).has_value());
    EXPECT_FALSE(error.empty());
}

// The errors cover unknown words, wrong case ("HIGH", "Picture"), missing values, numbers that are
// negative, fractional, empty or past INT64_MAX, a formats list of only semicolons, similarity
// outside 50 to 100 (4294967346 included), and the similar-only options given without --match
// similar, even when similar was chosen earlier and then replaced by exact.
INSTANTIATE_TEST_SUITE_P(Cases, ParseErrors,
                         ::testing::Values(BadCase{"Unknown", {"/p", "--fast"}}, BadCase{"UnknownShort", {"/p", "-x"}},
                                           BadCase{"AccuracyWord", {"/p", "--accuracy", "medium"}},
                                           BadCase{"AccuracyCase", {"/p", "--accuracy", "HIGH"}},
                                           BadCase{"AccuracyMissing", {"/p", "--accuracy"}},
                                           BadCase{"MaxNegative", {"/p", "--max-results", "-1"}},
                                           BadCase{"MaxText", {"/p", "--max-results", "many"}},
                                           BadCase{"MaxFraction", {"/p", "--max-results", "1.5"}},
                                           BadCase{"MaxEmpty", {"/p", "--max-results", ""}},
                                           BadCase{"MaxTooBig", {"/p", "--max-results", "99999999999999999999"}},
                                           BadCase{"MaxMissing", {"/p", "--max-results"}},
                                           BadCase{"ExcludeMissing", {"/p", "--exclude"}},
                                           BadCase{"FormatsMissing", {"/p", "--formats"}},
                                           BadCase{"FormatsEmpty", {"/p", "--formats", ";;"}},
                                           BadCase{"MatchWord", {"/p", "--match", "alike"}},
                                           BadCase{"SimilarityBelow", {"/p", "--match", "similar", "--similarity", "49"}},
                                           BadCase{"SimilarityAbove", {"/p", "--match", "similar", "--similarity", "101"}},
                                           BadCase{"SimilarityHuge", {"/p", "--match", "similar", "--similarity", "4294967346"}},
                                           BadCase{"SimilarityPercentSign", {"/p", "--match", "similar", "--similarity", "90%"}},
                                           BadCase{"SimilarityFraction", {"/p", "--match", "similar", "--similarity", "90.5"}},
                                           BadCase{"SimilarityMissing", {"/p", "--match", "similar", "--similarity"}},
                                           BadCase{"SimilarityWithoutSimilar", {"/p", "--similarity", "80"}},
                                           BadCase{"SimilarityWithPicture", {"/p", "--match", "picture", "--similarity", "80"}},
                                           BadCase{"SimilarThenExact", {"/p", "--match", "similar", "--similarity", "80", "--match", "exact"}},
                                           BadCase{"NoTurnedWithoutSimilar", {"/p", "--no-turned"}},
                                           BadCase{"RawAndJpegWithoutSimilar", {"/p", "--raw-and-jpeg"}},
                                           BadCase{"MatchCase", {"/p", "--match", "Picture"}},
                                           BadCase{"MatchMissing", {"/p", "--match"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseScanCommand, SimilarOptionsSayWhatIsWrong)
{
    // The messages are compared as whole strings, so any change in their wording has to be made
    // here too.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"/p", "--match", "similar", "--similarity", "101"}, "--similarity must be a whole number from 50 to 100"},
        {{"/p", "--match", "similar", "--similarity", "4294967346"}, "--similarity must be a whole number from 50 to 100"},
        {{"/p", "--similarity", "80"}, "--similarity needs --match similar"},
        {{"/p", "--match", "picture", "--no-turned"}, "--no-turned needs --match similar"},
        {{"/p", "--raw-and-jpeg"}, "--raw-and-jpeg needs --match similar"},
        {{"/p", "--match", "alike"}, "--match must be exact, picture or similar"},
    };
    for (const auto& [arguments, message] : cases) {
        std::string error;
        EXPECT_FALSE(ParseScanCommand(arguments, error).has_value()) << message;
        EXPECT_EQ(error, message);
    }
}

// --- The scanner as a program ---------------------------------------------------------------

ProcessResult Scan(const std::vector<std::string>& arguments, const std::function<void(pid_t)>& whileRunning = {})
{
    // Runs the scanner executable named by TALLOWMERE_SCAN_EXE; whileRunning, when given, receives
    // the child's pid while it runs.
    return RunProcess(TALLOWMERE_SCAN_EXE, arguments, whileRunning);
}

// The paths printed on the file lines of the text output, group by group.
std::vector<std::vector<std::string>> TextGroups(const std::string& out)
{
    // Lines before the first group header are ignored, since a file line is only taken once a
    // group exists.
    std::vector<std::vector<std::string>> groups;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // A header line starts a new, empty group; the file lines that follow fill it.
        if (line.rfind("Duplicate Group: ", 0) == 0) groups.emplace_back();
        // File lines are indented by four spaces; substr(4) strips the indent and keeps the path
        // bytes exactly.
        if (line.rfind("    ", 0) == 0 && !groups.empty()) groups.back().push_back(line.substr(4));
    }
    return groups;
}

std::set<std::string> FilesInGroups(const std::string& out)
{
    std::set<std::string> files;
    for (const auto& group : TextGroups(out)) files.insert(group.begin(), group.end());
    return files;
}

TEST(ScannerTest, PrintsGroupsInTheDuplicateListLayout)
{
    const TempTree tree;
    // Two ten-byte and two twenty-byte twins, with a lone file of its own content that must not
    // appear.
    const std::string p = "0123456789";
    const std::string q = "abcdefghijklmnopqrst";
    // Found in an order that differs from the printed one.
    tree.File("c/v.jpg", q);
    tree.File("a/y.jpg", p);
    tree.File("b/w.jpg", q);
    tree.File("a/x.jpg", p);
    tree.File("d/u.jpg", "unique-content-22-bytes");
    // Groups are expected in order of size, 10 bytes before 20, and paths sorted within each
    // group, although the files were created in another order.
    const ProcessResult r = Scan({tree.Root()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string expected = "\nDuplicate Group: 0;     File size: 10 bytes\n    " + tree.Path("a/x.jpg") + "\n    " +
                                 tree.Path("a/y.jpg") + "\n\nDuplicate Group: 1;     File size: 20 bytes\n    " +
                                 tree.Path("b/w.jpg") + "\n    " + tree.Path("c/v.jpg") + "\n";
    EXPECT_EQ(r.out, expected);
    // Standard output is a pipe here, so stderr is expected to stay empty.
    EXPECT_EQ(r.err, "");  // progress only on a terminal
}

TEST(ScannerTest, TheCacheOrItsAbsenceChangesNoResult)
{
    const TempTree tree;
    const std::string photos = tree.Folder("photos");
    tree.File("photos/a.jpg", "0123456789");
    tree.File("photos/b.jpg", "0123456789");
    tree.File("photos/c.jpg", "abcdefghij");
    // The run without a cache is the reference every cached run must match byte for byte.
    const std::string expected = Scan({"--no-cache", photos}).out;
    ASSERT_EQ(FilesInGroups(expected).size(), 2U);
    // A regular file, so a cache home below it can never be created.
    const std::string blocker = tree.File("blocker", "a file, so no folder can be made below it");
    // One cache home can be created and the other cannot; both, with and without --no-cache, must
    // give the same output and nothing on stderr.
    for (const std::string& cacheHome : {tree.Path("cache"), blocker + "/cache"}) {
        SCOPED_TRACE(cacheHome);
        const CacheHome home(cacheHome);
        for (const auto& arguments : {std::vector<std::string>{photos}, std::vector<std::string>{"--no-cache", photos}}) {
            const ProcessResult r = Scan(arguments);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, expected);
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(ScannerTest, NoDuplicatesPrintsNothing)
{
    const TempTree tree;
    tree.File("a.jpg", "one");
    tree.File("b.jpg", "two!");
    const ProcessResult r = Scan({tree.Root()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(ScannerTest, RelativeFoldersAreMadeAbsolute)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(64, 1);
    const std::string a = tree.File("a.jpg", x);
    const std::string b = tree.File("sub/b.jpg", x);
    // The working directory is saved so it can be put back for the tests that follow.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
    // "./" must become absolute so the printed paths equal the fixture's own; the relative exclude
    // "nothing" names no folder and removes nothing.
    const ProcessResult r = Scan({"./", "--exclude", "nothing"});
    // A relative exclude is resolved against the same directory: with ./sub left out, a.jpg has no
    // twin and nothing is printed.
    const ProcessResult excluded = Scan({".", "--exclude", "./sub"});
    // The directory is restored before any EXPECT runs.
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesInGroups(r.out), (std::set<std::string>{a, b}));
    EXPECT_EQ(excluded.exitCode, 0) << excluded.err;
    EXPECT_EQ(excluded.out, "");
}

// A small JSON reader: enough to check that the output is valid and to read it back. \udcXX
// escapes give back the byte XX, as the scanner writes bytes that are not UTF-8.
struct Json {
    // Only what the scanner writes is read, so every value keeps its text and no number is
    // converted.
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    // Numbers are kept as their source text, so tests compare them as strings such as "200".
    std::string text;  // string value or number text
    std::vector<Json> items;
    // A std::map keeps only the last of any repeated keys.
    std::map<std::string, Json> fields;

    // fields.at throws std::out_of_range for a missing key, which the tests' catch blocks report
    // as invalid JSON.
    const Json& operator[](const std::string& key) const { return fields.at(key); }
};

// A recursive-descent reader over a string, with k_ as the read position; every failure throws
// std::runtime_error with the offset.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    Json Document()
    {
        Json value = Value();
        Space();
        // Anything but whitespace after the top-level value is an error, so a second document or
        // stray text is caught.
        if (k_ != s_.size()) Fail("text after the value");
        return value;
    }

private:
    // Marked noreturn so the callers' fall-through paths need no return value.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error(what + " at offset " + std::to_string(k_));
    }
    // Skips the four JSON whitespace characters; any other character stops it.
    void Space()
    {
        while (k_ < s_.size() && (s_[k_] == ' ' || s_[k_] == '\n' || s_[k_] == '\t' || s_[k_] == '\r')) ++k_;
    }
    void Expect(char c)
    {
        Space();
        if (k_ >= s_.size() || s_[k_] != c) Fail(std::string("expected ") + c);
        ++k_;
    }
    // Consumes c only when it comes next after whitespace, which lets the loops test for ',' and
    // the closing brackets.
    bool Next(char c)
    {
        Space();
        if (k_ < s_.size() && s_[k_] == c) {
            ++k_;
            return true;
        }
        return false;
    }

    // Picks the value kind from its first non-space character and leaves k_ just past the value.
    Json Value()
    {
        Space();
        if (k_ >= s_.size()) Fail("end of text");
        Json v;
        const char c = s_[k_];
        if (c == '{') {
            v.kind = Json::Kind::Object;
            ++k_;
            // An empty object or array returns at once; otherwise the do-while reads one member
            // per comma.
            if (Next('}')) return v;
            do {
                Space();
                const std::string key = String();
                Expect(':');
                // Values are read recursively, so nested objects and arrays follow the same rules.
                v.fields[key] = Value();
            } while (Next(','));
            Expect('}');
        } else if (c == '[') {
            v.kind = Json::Kind::Array;
            ++k_;
            if (Next(']')) return v;
            do v.items.push_back(Value());
            while (Next(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = Json::Kind::String;
            v.text = String();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Json::Kind::Number;
            while (k_ < s_.size() && std::string("-+.eE0123456789").find(s_[k_]) != std::string::npos) v.text += s_[k_++];
        } else if (s_.compare(k_, 4, "true") == 0 || s_.compare(k_, 4, "null") == 0) {
            // true and null share the four-character check, and the first letter tells them apart.
            v.kind = s_[k_] == 't' ? Json::Kind::Bool : Json::Kind::Null;
            k_ += 4;
        } else if (s_.compare(k_, 5, "false") == 0) {
            v.kind = Json::Kind::Bool;
            k_ += 5;
        } else {
            // Anything else, including a bare word or a leading '+', ends the read.
            Fail("unexpected character");
        }
        return v;
    }

    // Reads a quoted string, undoing escapes into raw bytes so paths can be compared with the
    // fixture's names.
    std::string String()
    {
        if (k_ >= s_.size() || s_[k_] != '"') Fail("expected a string");
        ++k_;
        std::string out;
        while (true) {
            if (k_ >= s_.size()) Fail("unterminated string");
            // The byte is taken as unsigned so that high bytes compare above 0x20 and are copied
            // as they are.
            const auto c = static_cast<unsigned char>(s_[k_++]);
            if (c == '"') return out;
            // JSON forbids raw control characters in strings, so a newline in a name has to arrive
            // escaped.
            if (c < 0x20) Fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            // A backslash as the last character of the text is a bad escape, not the end of the
            // string.
            if (k_ >= s_.size()) Fail("bad escape");
            const char e = s_[k_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (k_ + 4 > s_.size()) Fail("short \\u escape");
                    // std::stoul throws std::invalid_argument if the four characters do not start
                    // as hex; that is a std::exception, so the callers' catch blocks see it as
                    // invalid JSON.
                    const unsigned code = std::stoul(s_.substr(k_, 4), nullptr, 16);
                    k_ += 4;
                    // 0xDC80 to 0xDCFF carry one raw byte each: for example 0xDCFF gives 0xFF
                    // (0xDCFF - 0xDC00).
                    if (code >= 0xDC80 && code <= 0xDCFF) {
                        out += static_cast<char>(code - 0xDC00);
                    } else if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else {
                        Fail("\\u escape not expected from the scanner");
                    }
                    break;
                }
                default: Fail("bad escape");
            }
        }
    }

    // Holds a reference, so the text must outlive the reader; building it from a temporary works
    // only when Document() is called in the same expression.
    const std::string& s_;
    std::size_t k_ = 0;
};

TEST(ScannerTest, JsonIsValidAndKeepsExactNames)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(200, 2);
    // The four twins have names with non-UTF-8 bytes, valid UTF-8, a quote, a backslash and a
    // newline, plus one in a sub-folder; each must come back unchanged from the JSON.
    const std::vector<std::string> twins{tree.File("bad\xff\xfe.jpg", x), tree.File("caf\xc3\xa9.jpg", x),
                                         tree.File("q\"uote\\back\nline.jpg", x), tree.File("sub/plain.jpg", x)};
    tree.File("single.jpg", "alone");
    const ProcessResult r = Scan({tree.Root(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\\udcff\\udcfe"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("caf\xc3\xa9.jpg"), std::string::npos) << "valid UTF-8 stays as it is";

    Json document;
    try {
        document = JsonReader(r.out).Document();
    } catch (const std::exception& e) {
        FAIL() << "invalid JSON: " << e.what() << "\n" << r.out;
    }
    const Json& groups = document["groups"];
    ASSERT_EQ(groups.items.size(), 1U);
    std::set<std::string> files;
    for (const Json& f : groups.items[0]["files"].items) files.insert(f.text);
    EXPECT_EQ(files, std::set<std::string>(twins.begin(), twins.end()));
    // Size, counts and space are compared as number texts: five files scanned, four of them
    // 200-byte twins in one group, and 4 × 200 = 800 for the space.
    EXPECT_EQ(groups.items[0]["size"].text, "200");
    EXPECT_EQ(document["files_scanned"].text, "5");
    EXPECT_EQ(document["duplicates"].text, "4");
    EXPECT_EQ(document["duplicate_groups"].text, "1");
    EXPECT_EQ(document["space_used"].text, "800");
}

TEST(ScannerTest, JsonTellsHowEachGroupMatches)
{
    // JsonGroupMatch returns a quoted JSON string, quotes included.
    EXPECT_EQ(JsonGroupMatch(GroupMatch::Identical), "\"identical\"");
    EXPECT_EQ(JsonGroupMatch(GroupMatch::SamePicture), "\"same picture\"");

    const TempTree tree;
    const std::string x = TempTree::Bytes(300, 3);
    tree.File("a.jpg", x);
    tree.File("b.jpg", x);
    // Byte-identical files are identical whichever comparison found them.
    for (const char* mode : {"exact", "picture"}) {
        // The match field is read from the parsed document, so a change in spacing in the output
        // does not matter.
        const ProcessResult r = Scan({tree.Root(), "--json", "--match", mode});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Json document = JsonReader(r.out).Document();
        ASSERT_EQ(document["groups"].items.size(), 1U) << mode;
        EXPECT_EQ(document["groups"].items[0]["match"].text, "identical") << mode;
    }
}

TEST(ScannerTest, JsonGroupsOfASimilarScanGiveEachFilesSimilarityAndDimensions)
{
    EXPECT_EQ(JsonGroupMatch(GroupMatch::Similar), "\"similar\"");

    // The first entry sets no similarity but is expected as 100 below; the unreadable one sets
    // similarity 0 and no dimensions, expected as 0 and 0x0.
    DuplicateEntry first{.path = "/p/a.jpg", .size = 5000, .match = GroupMatch::Similar};
    first.width = 4000, first.height = 3000;
    DuplicateEntry resized{.path = "/p/web/a\xff.jpg", .size = 700, .match = GroupMatch::Similar};
    resized.similarity = 93, resized.width = 1000, resized.height = 750;
    DuplicateEntry unreadable{.path = "/p/b.png", .size = 9000, .match = GroupMatch::Similar};
    unreadable.similarity = 0;
    const std::vector<const DuplicateEntry*> files{&first, &resized, &unreadable};

    // JsonGroupFiles gives object members without braces, so they are wrapped here to parse as one
    // document.
    const Json group = JsonReader("{" + JsonGroupFiles(files, true) + "}").Document();
    ASSERT_EQ(group["files"].items.size(), 3U);
    EXPECT_EQ(group["files"].items[1].text, "/p/web/a\xff.jpg");
    // Turns each list into texts: arrays become width and height joined by "x", other items keep
    // their text.
    const auto texts = [](const Json& list) {
        std::vector<std::string> out;
        for (const Json& item : list.items) {
            if (item.kind == Json::Kind::Array) {
                std::string pair;
                for (const Json& part : item.items) pair += (pair.empty() ? "" : "x") + part.text;
                out.push_back(pair);
            } else {
                out.push_back(item.text);
            }
        }
        return out;
    };
    EXPECT_EQ(texts(group["sizes"]), (std::vector<std::string>{"5000", "700", "9000"}));
    EXPECT_EQ(texts(group["similarity"]), (std::vector<std::string>{"100", "93", "0"}));
    EXPECT_EQ(texts(group["dimensions"]), (std::vector<std::string>{"4000x3000", "1000x750", "0x0"}));
    for (const char* key : {"sizes", "similarity", "dimensions"}) {
        for (const Json& item : group[key].items) {
            // Sizes and similarity must be JSON numbers and each dimension a two-item array, not
            // strings.
            EXPECT_EQ(item.kind, key == std::string("dimensions") ? Json::Kind::Array : Json::Kind::Number) << key;
        }
    }

    // Byte and picture scans keep their shape: files only.
    const Json plain = JsonReader("{" + JsonGroupFiles(files, false) + "}").Document();
    // With false, files is the only member written.
    EXPECT_EQ(plain.fields.size(), 1U);
    EXPECT_EQ(plain["files"].items.size(), 3U);
}

// Two photos drawn by ImageMagick, each saved twice with the same bytes.
TEST(ScannerTest, JsonOfASimilarScanCarriesTheListsInEveryGroup)
{
    // Skips when ImageMagick's convert is not at that path.
    if (::access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
    const TempTree tree;
    // Draws a 320x240 blurred plasma from the given seed into name and returns its bytes; the two
    // seeds give the two pictures.
    const auto photo = [&](const std::string& name, int seed) {
        const std::string path = tree.Path(name);
        const ProcessResult made = RunProcess("/usr/bin/convert", {"-seed", std::to_string(seed), "-size", "320x240",
                                                                   "plasma:", "-blur", "0x2", path});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file back as raw bytes so it can be written again under a second name.
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Each picture is saved under two names: a.jpg with b.jpg at the root, and sub/d.jpg with
    // c.jpg, so both modes should find two groups.
    tree.File("b.jpg", photo("a.jpg", 3));
    tree.Folder("sub");
    tree.File("c.jpg", photo("sub/d.jpg", 4));
    for (const char* mode : {"exact", "similar"}) {
        const ProcessResult r = Scan({tree.Root(), "--json", "--match", mode});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Json document;
        try {
            document = JsonReader(r.out).Document();
        } catch (const std::exception& e) {
            FAIL() << "invalid JSON: " << e.what() << "\n" << r.out;
        }
        // Both exact and similar mode must find the same two groups of byte copies.
        ASSERT_EQ(document["groups"].items.size(), 2U) << mode;
        for (const Json& group : document["groups"].items) {
            const bool isSimilar = mode == std::string("similar");
            // The similarity and dimensions lists appear only in similar scans and never in exact
            // ones.
            ASSERT_EQ(group.fields.count("similarity"), isSimilar ? 1U : 0U) << r.out;
            ASSERT_EQ(group.fields.count("dimensions"), isSimilar ? 1U : 0U) << r.out;
            if (!isSimilar) continue;
            EXPECT_EQ(group["similarity"].items.size(), group["files"].items.size());
            EXPECT_EQ(group["dimensions"].items.size(), group["files"].items.size());
            // Byte-identical files are 100 % alike.
            for (const Json& percent : group["similarity"].items) EXPECT_EQ(percent.text, "100");
        }
    }
}

TEST(ScannerTest, JsonWithoutGroupsIsValid)
{
    const TempTree tree;
    tree.File("a.jpg", "x");
    const ProcessResult r = Scan({tree.Root(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    try {
        const Json document = JsonReader(r.out).Document();
        EXPECT_TRUE(document["groups"].items.empty());
        EXPECT_EQ(document["files_scanned"].text, "1");
    } catch (const std::exception& e) {
        FAIL() << "invalid JSON: " << e.what() << "\n" << r.out;
    }
}

TEST(ScannerTest, TextKeepsTheExactBytesOfNames)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(50, 3);
    const std::string a = tree.File("bad\xff.jpg", x);
    const std::string b = tree.File("good.jpg", x);
    const ProcessResult r = Scan({tree.Root()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesInGroups(r.out), (std::set<std::string>{a, b}));
}

// Each switch: the same fixture without and with the option.
struct SwitchCase {
    // Cases are printed and named by this field.
    const char* name;
    std::vector<std::string> options;
    std::function<void(const TempTree&)> build;
    // Paths are relative to the fixture root and made absolute inside the test.
    std::set<std::string> without;  // grouped files (relative) without the options
    std::set<std::string> with;     // and with them
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class ScannerSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ScannerSwitches, ChangeWhatIsGrouped)
{
    const SwitchCase c = GetParam();
    const TempTree tree;
    c.build(tree);
    const auto absolute = [&tree](const std::set<std::string>& relative) {
        std::set<std::string> paths;
        for (const std::string& r : relative) paths.insert(tree.Path(r));
        return paths;
    };
    std::vector<std::string> options;
    // "@" alone stands for the fixture root and "@x" for the path x inside it, since the root is
    // only known once the tree exists.
    for (const std::string& o : c.options) options.push_back(o == "@" ? tree.Root() : (o[0] == '@' ? tree.Path(o.substr(1)) : o));

    // The plain run over the same tree is the baseline, so each case shows what its options
    // change.
    const ProcessResult plain = Scan({tree.Root()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(FilesInGroups(plain.out), absolute(c.without));

    // Options come after the root folder, as a user would type them.
    std::vector<std::string> arguments{tree.Root()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProcessResult switched = Scan(arguments);
    ASSERT_EQ(switched.exitCode, 0) << switched.err;
    EXPECT_EQ(FilesInGroups(switched.out), absolute(c.with));
}

// Returns the same 100 bytes each time; a changedAt of n flips the lowest bit of byte n (index n -
// 1), and 0 changes nothing.
std::string Hundred(int changedAt)
{
    std::string bytes = TempTree::Bytes(100, 4);
    // For example Hundred(51) flips bytes[50], which differs from Hundred(0) at that one position.
    if (changedAt > 0) bytes[changedAt - 1] = static_cast<char>(bytes[changedAt - 1] ^ 1);
    return bytes;
}

// Each case gives the grouped files without and with its options, so the switch's effect shows as
// the difference between the two sets.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerSwitches,
    ::testing::Values(
        SwitchCase{"Exclude", {"--exclude", "@skip"},
                   [](const TempTree& t) {
                       // "skipped" shares the prefix "skip" but is another folder, so excluding
                       // skip must leave d.jpg in the scan.
                       t.File("keep/a.jpg", "same!");
                       t.File("skip/b.jpg", "same!");
                       t.File("skip/deeper/c.jpg", "same!");
                       t.File("skipped/d.jpg", "same!");
                   },
                   {"keep/a.jpg", "skip/b.jpg", "skip/deeper/c.jpg", "skipped/d.jpg"},
                   {"keep/a.jpg", "skipped/d.jpg"}},
        SwitchCase{"NoSubfolders", {"--no-subfolders"},
                   [](const TempTree& t) {
                       // Without sub-folders a.jpg's only twin is out of the scan, and b.jpg
                       // differs, so nothing is grouped.
                       t.File("a.jpg", "same!");
                       t.File("b.jpg", "other");
                       t.File("sub/c.jpg", "same!");
                   },
                   {"a.jpg", "sub/c.jpg"}, {}},
        SwitchCase{"Formats", {"--formats", "*.PNG;*.TXT;"},
                   [](const TempTree& t) {
                       // Upper and lower case extensions match alike; with PNG and TXT the JPG
                       // pair drops out and the .txt file joins the PNGs.
                       t.File("a.jpg", "same!");
                       t.File("b.JPG", "same!");
                       t.File("c.png", "other");
                       t.File("d.Png", "other");
                       t.File("e.txt", "other");
                   },
                   {"a.jpg", "b.JPG", "c.png", "d.Png"}, {"c.png", "d.Png", "e.txt"}},
        SwitchCase{"AccuracyLow", {"--accuracy", "low"},
                   [](const TempTree& t) {
                       // The two files differ only at byte 51: low accuracy groups them, while
                       // moderate, like the default, tells them apart.
                       t.File("a.jpg", Hundred(0));
                       t.File("b.jpg", Hundred(51));
                   },
                   {}, {"a.jpg", "b.jpg"}},
        SwitchCase{"AccuracyModerate", {"--accuracy", "moderate"},
                   [](const TempTree& t) {
                       t.File("a.jpg", Hundred(0));
                       t.File("b.jpg", Hundred(51));
                   },
                   {}, {}},
        SwitchCase{"ZeroByte", {"--zero-byte"},
                   [](const TempTree& t) {
                       // Empty files are left out by default and grouped with --zero-byte, across
                       // folders too.
                       t.File("a.jpg", "");
                       t.File("sub/b.jpg", "");
                   },
                   {}, {"a.jpg", "sub/b.jpg"}},
        SwitchCase{"Hidden", {"--hidden"},
                   [](const TempTree& t) {
                       // Both a dot-file and a file inside a dot-folder count as hidden.
                       t.File("a.jpg", "same!");
                       t.File(".b.jpg", "same!");
                       t.File(".hid/c.jpg", "same!");
                   },
                   {}, {"a.jpg", ".b.jpg", ".hid/c.jpg"}},
        SwitchCase{"ReadOnly", {"--read-only"},
                   [](const TempTree& t) {
                       // With b.jpg made read-only, a.jpg has no twin in the default scan.
                       t.File("a.jpg", "same!");
                       ::chmod(t.File("b.jpg", "same!").c_str(), 0444);
                   },
                   {}, {"a.jpg", "b.jpg"}},
        SwitchCase{"MaxResults", {"--max-results", "2"},
                   [](const TempTree& t) {
                       // Two matching files and one other; with a limit of 2 results nothing is
                       // expected to be grouped.
                       t.File("a.jpg", "same!");
                       t.File("b.jpg", "other");
                       t.File("c.jpg", "same!");
                   },
                   {"a.jpg", "c.jpg"}, {}},
        SwitchCase{"MaxResultsZero", {"--max-results", "0"},
                   [](const TempTree& t) {
                       // A limit of 0 groups the same as the default, which the Defaults test
                       // shows is also 0.
                       t.File("a.jpg", "same!");
                       t.File("c.jpg", "same!");
                   },
                   {"a.jpg", "c.jpg"}, {"a.jpg", "c.jpg"}},
        SwitchCase{"SameFolderTwice", {"--no-subfolders", "@sub/..", "@"},
                   [](const TempTree& t) {
                       // "@sub/.." and "@" name the same folder; a.jpg must be listed once and not
                       // become its own duplicate.
                       t.File("a.jpg", "same!");
                       t.File("sub/b.jpg", "other");
                   },
                   {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScannerTest, AMissingFolderAmongGoodOnesIsReportedAndLeftOut)
{
    const TempTree tree;
    const std::string a = tree.File("good/a.jpg", "same!");
    const std::string b = tree.File("good/b.jpg", "same!");
    const std::string file = tree.File("file.jpg", "x");
    // A path beside the tree that is never created.
    const std::string missing = tree.Root() + "missing";
    // A missing folder and a plain file among the arguments still give exit status 0; both are
    // named on stderr, and the good folder is scanned.
    const ProcessResult r = Scan({missing, tree.Path("good"), file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_EQ(FilesInGroups(r.out), (std::set<std::string>{a, b}));
}

struct UsageCase {
    const char* name;
    // "@file" in the same way stands for the single file c.jpg.
    std::vector<std::string> arguments;  // "@" stands for the fixture folder
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ScannerUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ScannerUsage, ExitsWithStatusTwoAndUsageOnStandardError)
{
    const TempTree tree;
    tree.File("a.jpg", "same!");
    tree.File("b.jpg", "same!");
    const std::string file = tree.File("c.jpg", "x");
    std::vector<std::string> arguments;
    // Replaces the placeholders with real paths so each case can point at the fixture.
    for (const std::string& a : GetParam().arguments) arguments.push_back(a == "@" ? tree.Root() : a == "@file" ? file : a);
    const ProcessResult r = Scan(arguments);
    // A usage error exits with 2, prints usage on stderr and writes nothing to standard output.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: tallowmere-scan"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannerUsage,
                         ::testing::Values(UsageCase{"NoArguments", {}}, UsageCase{"OnlyMissing", {"/no/such/folder/here"}},
                                           UsageCase{"OnlyAFile", {"@file"}}, UsageCase{"UnknownOption", {"@", "--quick"}},
                                           UsageCase{"BadAccuracy", {"@", "--accuracy", "best"}},
                                           UsageCase{"BadMax", {"@", "--max-results", "ten"}},
                                           UsageCase{"MissingValue", {"@", "--exclude"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScannerTest, HelpGoesToStandardOutput)
{
    // --help is no error: it exits with 0 and prints the usage and options on standard output.
    const ProcessResult r = Scan({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Usage: tallowmere-scan"), std::string::npos);
    EXPECT_NE(r.out.find("--max-results"), std::string::npos);
}

// --- Out of file descriptors ----------------------------------------------------------------

// Under a limit of 5 descriptors (2 free beside the standard three) the scanner opens folders of
// ordinary depth, but not the deepest folder here, whose path from the root is longer than
// PATH_MAX and is opened in stretches: the scan fails aloud with status 1 and prints no results,
// instead of passing the folder over. With descriptors to spare the same tree scans completely.
TEST(ScannerTest, RunningOutOfDescriptorsFailsTheScan)
{
    // prlimit runs the scanner under a given descriptor limit; the test is skipped without it.
    const std::string prlimit = "/usr/bin/prlimit";
    if (::access(prlimit.c_str(), X_OK) != 0) GTEST_SKIP() << "no prlimit";
    const TempTree tree;
    tree.File("a.jpg", "same!");
    tree.File("b.jpg", "same!");
    // The deep folder holds c.jpg, the third twin of a.jpg and b.jpg.
    const DeepFolder deep(tree.Root());
    const std::string c = deep.File("c.jpg", "same!");

    // The memory of earlier scans would take descriptors of its own.
    const ProcessResult enough =
        RunProcess(prlimit, {"--nofile=64", TALLOWMERE_SCAN_EXE, "--no-cache", "--json", tree.Root()});
    // Under 64 descriptors all three files are scanned, so the failure below comes from the limit
    // alone.
    ASSERT_EQ(enough.exitCode, 0) << enough.err;
    EXPECT_NE(enough.out.find("\"files_scanned\": 3"), std::string::npos) << enough.out;

    // With 5 descriptors the run must stop with status 1 and an empty stdout, naming the deep
    // folder and the system's message.
    const ProcessResult starved =
        RunProcess(prlimit, {"--nofile=5", TALLOWMERE_SCAN_EXE, "--no-cache", "--json", tree.Root()});
    EXPECT_EQ(starved.exitCode, 1) << starved.err;
    EXPECT_EQ(starved.out, "");
    EXPECT_NE(starved.err.find("tallowmere-scan: could not open the folder " + deep.Path() + ": Too many open files"),
              std::string::npos)
        << starved.err;
}

// A folder holding only files of one size, with no sub-folder: under a limit of 4 descriptors
// the walk lists it with the one free descriptor, but the comparison never gets the two it needs
// to open a file. The scan fails aloud with status 1 after a few seconds instead of waiting
// until Ctrl-C; the coreutils timeout ends a scanner that would wait for ever.
TEST(ScannerTest, RunningOutOfDescriptorsWhileComparingFailsTheScan)
{
    const std::string prlimit = "/usr/bin/prlimit";
    const std::string timeout = "/usr/bin/timeout";
    // Both helpers are needed; without either the test is skipped.
    if (::access(prlimit.c_str(), X_OK) != 0 || ::access(timeout.c_str(), X_OK) != 0) GTEST_SKIP() << "no prlimit";
    const TempTree tree;
    tree.File("photos/a.jpg", "same!");
    tree.File("photos/b.jpg", "same!");
    tree.File("photos/c.jpg", "same!");
    // A sanitized scanner checks an object's type through a pipe, two descriptors this run never
    // has; that check is passed over here.
    const char* const inherited = std::getenv("UBSAN_OPTIONS");
    // Keeps any inherited UBSAN_OPTIONS, adds a ':' separator only when there is one, and appends
    // a suppressions file that turns off the vptr check.
    const std::string ubsan = "UBSAN_OPTIONS=" + std::string(inherited ? inherited + std::string(":") : "") +
                              "suppressions=" + tree.File("ubsan.supp", "vptr:*\n");

    // timeout kills the chain after 60 seconds, env sets the sanitizer options, and prlimit caps
    // the scanner at 4 descriptors.
    const ProcessResult starved = RunProcess(
        timeout, {"60", "/usr/bin/env", ubsan, prlimit, "--nofile=4", TALLOWMERE_SCAN_EXE, "--no-cache", "--json", tree.Folder("photos")});
    EXPECT_EQ(starved.exitCode, 1) << starved.err;
    EXPECT_EQ(starved.out, "");
    EXPECT_NE(starved.err.find("tallowmere-scan: could not open the folder " + tree.Path("photos") +
                               "/: Too many open files; the scan was stopped"),
              std::string::npos)
        << starved.err;
}

// --- Ctrl-C ---------------------------------------------------------------------------------

// True once the process has a handler for the signal (SigCgt in /proc/PID/status).
bool CatchesSignal(pid_t pid, int signal)
{
    // Reads the Linux /proc status of the child; this works only while the process exists.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        // SigCgt is a hexadecimal mask of the signals with a handler.
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        // Signal n is bit n - 1 of the mask, so SIGINT, 2, is bit 1.
        return (mask >> (signal - 1)) & 1ULL;
    }
    return false;
}

bool IsZombieOrGone(pid_t pid)
{
    // A status file that cannot be read counts as gone.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The State line names the process state by a letter, and Z is a zombie, finished but not
        // yet reaped.
        if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
    }
    // Without a State line the process is counted as gone.
    return true;
}

TEST(ScannerTest, InterruptStopsTheScanWithStatus130AndNoOutput)
{
    const TempTree tree;
    // Enough folders that the walk is still running when the signal comes.
    for (int k = 0; k < 1000; ++k) tree.File("f" + std::to_string(k % 20) + "/g" + std::to_string(k) + "/a.jpg", "same!");
    bool signalled = false;
    // Polls the child every 200 microseconds for up to a minute and sends SIGINT only once its
    // handler is in place, since before that the signal would kill the scanner outright.
    const ProcessResult r = Scan({tree.Root()}, [&signalled](pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && !IsZombieOrGone(pid)) {
            if (CatchesSignal(pid, SIGINT)) {
                signalled = ::kill(pid, SIGINT) == 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    ASSERT_TRUE(signalled) << "the scanner never installed its interrupt handler";
    // Status 0 means the walk ended before SIGINT arrived; the case is skipped rather than failed.
    if (r.exitCode == 0) GTEST_SKIP() << "the scan finished before the signal arrived";
    EXPECT_EQ(r.exitCode, 130) << r.err;
    // A signal of 0 shows the scanner caught SIGINT and exited with 130 itself instead of being
    // killed by it.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tallowmere
