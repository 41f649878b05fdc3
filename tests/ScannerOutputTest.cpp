// tallowmere-scan as a program: which folders it accepts, and output that is honest about
// failures and cannot be misread.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProcess.h"
#include "support/TempTree.h"

namespace tallowmere {
namespace {

using testing::ProcessPlace;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempTree;

// Runs the scanner program built for these tests with the given arguments. The third argument of
// RunProcess is always empty here. The tests that must watch the results fail to be written pass a
// descriptor in `place`; the others leave it default.
ProcessResult Scan(const std::vector<std::string>& arguments, const ProcessPlace& place = {})
{
    return RunProcess(TALLOWMERE_SCAN_EXE, arguments, {}, place);
}

// Lines of the text output that name files.
std::vector<std::string> FileLines(const std::string& out)
{
    // Keeps only lines that begin with four blanks, which are the file lines, with those blanks
    // cut off. A group header begins at the start of the line, so it never lands here.
    std::vector<std::string> lines;
    std::istringstream text(out);
    std::string line;
    while (std::getline(text, line)) {
        if (line.rfind("    ", 0) == 0) lines.push_back(line.substr(4));
    }
    return lines;
}

// Strict UTF-8 check. The lead byte fixes the length, from 1 to 4. The lead bytes C0, C1 and F5 to
// FF, and any stray continuation byte, are refused at once.
bool IsValidUtf8(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char c = s[k];
        std::size_t length = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            length = 1;
            code = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text is refused before any byte past the end is
        // read.
        if (k + length > text.size()) return false;
        for (std::size_t j = 1; j < length; ++j) {
            // Every byte after the lead must have the form 10xxxxxx; its low six bits are shifted
            // into the code point.
            if ((s[k + j] & 0xC0) != 0x80) return false;
            code = (code << 6) | (s[k + j] & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length; a value below it is an
        // overlong form. For example, ED A0 80 decodes to 0xD800 and fails as a surrogate, and F4
        // 90 80 80 decodes to 0x110000 and fails as too large.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        k += length;
    }
    return true;
}

// --- Which folders are searched --------------------------------------------------------------

TEST(ScannerFoldersTest, ARelativeRootInADeletedWorkingFolderIsRefused)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(64, 11);
    tree.File("elsewhere/a.jpg", x);
    tree.File("elsewhere/b.jpg", x);
    // The process enters this folder and then removes it, so "." names a working folder that no
    // longer exists and cannot be resolved.
    const std::string gone = tree.Folder("gone");
    // The old working folder is kept so the test can go back to it before the tree is removed and
    // before later tests run.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    // "." must not turn into "/": that would scan the whole file system.
    const ProcessResult r = Scan({".", "--formats", "*.tallowmere-none"});
    // A refused root next to a valid one: the scan goes on with the valid root and still reports
    // the refused one.
    const ProcessResult mixed = Scan({".", tree.Path("elsewhere")});
    ASSERT_EQ(::chdir(cwd), 0);

    // Exit code 2 when the only root is refused. With a valid root beside it, the run ends with 0
    // but the same message appears on standard error.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(".: cannot resolve the folder"), std::string::npos) << r.err;
    EXPECT_EQ(mixed.exitCode, 0) << mixed.err;
    EXPECT_NE(mixed.err.find(".: cannot resolve the folder"), std::string::npos) << mixed.err;
    EXPECT_EQ(FileLines(mixed.out), (std::vector<std::string>{tree.Path("elsewhere/a.jpg"), tree.Path("elsewhere/b.jpg")}));
}

// A chain of folders below the tree whose path is longer than the system's limit, made and
// removed one step at a time because no single call can name it.
class DeepChain {
public:
    // Each level is a 250-byte name made with mkdirat and opened with openat relative to the level
    // above. Every descriptor is kept, so fds_ holds levels + 1 entries, and the deepest one is
    // last.
    DeepChain(const TempTree& tree, int levels) : name_(250, 'd')
    {
        path_ = tree.Root();
        fds_.push_back(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int level = 0; level < levels; ++level) {
            ::mkdirat(fds_.back(), name_.c_str(), 0755);
            fds_.push_back(::openat(fds_.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            path_ += name_ + "/";
        }
    }
    // Files go first, then each folder is removed from its parent's descriptor, from the deepest
    // level up. A folder must be empty before unlinkat can remove it, so this order is needed.
    ~DeepChain()
    {
        for (const std::string& file : files_) ::unlinkat(fds_.back(), file.c_str(), 0);
        for (std::size_t level = fds_.size() - 1; level > 0; --level) {
            ::close(fds_[level]);
            ::unlinkat(fds_[level - 1], name_.c_str(), AT_REMOVEDIR);
        }
        ::close(fds_[0]);
    }
    // A copy would close the same descriptors and remove the same folders a second time.
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    const std::string& Path() const { return path_; }
    // Creates the file through the deepest descriptor, records its name for the destructor, and
    // returns its full path as text.
    std::string File(const std::string& name, const std::string& content)
    {
        const int fd = ::openat(fds_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
        files_.push_back(name);
        return path_ + name;
    }

private:
    std::string name_;
    std::string path_;
    std::vector<int> fds_;
    std::vector<std::string> files_;
};

TEST(ScannerFoldersTest, ARootLongerThanPathMaxIsSearched)
{
    const TempTree tree;
    DeepChain chain(tree, 20);
    // 20 levels of 251 bytes each (name plus slash) come to 5020 bytes before the root is even
    // added, so no single path call can name this folder.
    ASSERT_GT(chain.Path().size(), 4096U);
    const std::string x = TempTree::Bytes(80, 12);
    const std::string a = chain.File("a.jpg", x);
    const std::string b = chain.File("b.jpg", x);

    const ProcessResult r = Scan({chain.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 300);
    EXPECT_EQ(FileLines(r.out), (std::vector<std::string>{a, b}));
    // A missing folder below the long path must be reported as missing; a too-long path must not
    // be given as the reason.
    const ProcessResult missing = Scan({chain.Path() + "missing/"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no such folder"), std::string::npos);
}

TEST(ScannerFoldersTest, AnExcludedRootIsNotSearchedAtAll)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(70, 13);
    tree.File("photos/a.jpg", x);
    tree.File("photos/b.jpg", x);
    tree.File("photos/sub/c.jpg", x);
    // Excluding the root itself, or a folder above it, must leave nothing to search, and the run
    // still ends with code 0.
    for (const std::string& excluded : {tree.Path("photos"), tree.Root()}) {
        const ProcessResult r = Scan({tree.Path("photos"), "--exclude", excluded});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "") << "excluded " << excluded;
    }
}

// --- Honest output ----------------------------------------------------------------------------

struct Twins {
    // Two equal 90-byte files, which make one group of two.
    TempTree tree;
    Twins()
    {
        const std::string x = TempTree::Bytes(90, 14);
        tree.File("a.jpg", x);
        tree.File("b.jpg", x);
    }
};

TEST(ScannerOutputTest, AWriteToAFullDeviceFailsAloud)
{
    const Twins twins;
    // Every write to /dev/full fails, so both the text output and the JSON output must end with
    // code 1 and a message.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const std::vector<std::string>& format : {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
        std::vector<std::string> arguments{twins.tree.Root()};
        arguments.insert(arguments.end(), format.begin(), format.end());
        const ProcessResult r = Scan(arguments, ProcessPlace{full});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("could not write the results"), std::string::npos) << r.err;
    }
    const ProcessResult help = Scan({"--help"}, ProcessPlace{full});
    EXPECT_NE(help.exitCode, 0);
    ::close(full);
}

TEST(ScannerOutputTest, AClosedPipeFailsAloud)
{
    const Twins twins;
    int pipeFds[2];
    // The read end is closed before the scan starts, so each write of the results meets a pipe
    // with no reader.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    ::close(pipeFds[0]);
    const ProcessResult r = Scan({twins.tree.Root()}, ProcessPlace{pipeFds[1]});
    ::close(pipeFds[1]);
    // The process must end by its own exit code and not be killed by a signal.
    EXPECT_EQ(r.signal, 0) << "a closed pipe is a failure to report, not a silent end";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("could not write the results"), std::string::npos) << r.err;
}

TEST(ScannerOutputTest, JsonIsValidUtf8WhateverTheNames)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(60, 15);
    // Lead bytes that can never start UTF-8, each followed by bytes that look like continuations.
    const std::vector<std::string> names{"f5\xF5\x80\x80.jpg", "ff\xFF\x80\x80.jpg", "f8\xF8\x88\x80\x80\x80.jpg",
                                         "c0\xC0\xAF.jpg",     "ed\xED\xA0\x80.jpg", "f4\xF4\x90\x80\x80.jpg",
                                         "ok\xE2\x82\xAC.jpg"};
    for (const std::string& name : names) tree.File(name, x);
    const ProcessResult r = Scan({tree.Root(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(IsValidUtf8(r.out)) << r.out;
    for (const char* escaped : {"f5\\udcf5\\udc80\\udc80.jpg", "ff\\udcff\\udc80\\udc80.jpg", "c0\\udcc0\\udcaf.jpg",
                                "ed\\udced\\udca0\\udc80.jpg", "f4\\udcf4\\udc90\\udc80\\udc80.jpg"}) {
        EXPECT_NE(r.out.find(escaped), std::string::npos) << escaped << "\n" << r.out;
    }
    // A name that is already valid UTF-8, here with a three-byte character, is written unescaped.
    EXPECT_NE(r.out.find("ok\xE2\x82\xAC.jpg"), std::string::npos) << "valid UTF-8 stays as it is";
}

TEST(ScannerOutputTest, NamesWithLineBreaksCannotFakeLinesOrGroups)
{
    const TempTree tree;
    const std::string x = TempTree::Bytes(40, 16);
    const std::string y = TempTree::Bytes(41, 17);
    // A name that would print a fake group header and a fake file line.
    tree.File("evil\n\nDuplicate Group: 7;     File size: 1 bytes\n    /etc/passwd.jpg", x);
    tree.File("plain.jpg", x);
    tree.File("tab\there\x01'q\\.jpg", y);
    tree.File("twin.jpg", y);
    // Characters that reorder a line on screen or break it outside ASCII are quoted too; a byte
    // that is not UTF-8 is no such character and stays as it is.
    const std::string z = TempTree::Bytes(42, 18);
    const std::string w = TempTree::Bytes(43, 19);
    tree.File("rlo\xe2\x80\xaegpj.jpg", z);
    tree.File("nel\xc2\x85.jpg", z);
    tree.File("ls\xe2\x80\xa8.jpg", w);
    tree.File("bad\xff\x85.jpg", w);

    const ProcessResult r = Scan({tree.Root()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string root = tree.Root();
    const std::multiset<std::string> expected{
        "$'" + root + "evil\\n\\nDuplicate Group: 7;     File size: 1 bytes\\n    /etc/passwd.jpg'",
        root + "plain.jpg",
        "$'" + root + "tab\\there\\x01\\'q\\\\.jpg'",
        root + "twin.jpg",
        "$'" + root + "rlo\\xe2\\x80\\xaegpj.jpg'",
        "$'" + root + "nel\\xc2\\x85.jpg'",
        "$'" + root + "ls\\xe2\\x80\\xa8.jpg'",
        root + "bad\xff\x85.jpg",
    };
    const std::vector<std::string> lines = FileLines(r.out);
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expected) << r.out;
    std::istringstream text(r.out);
    std::string line;
    int headers = 0;
    while (std::getline(text, line)) headers += line.rfind("Duplicate Group: ", 0) == 0 ? 1 : 0;
    // Four real groups, of sizes 40, 41, 42 and 43 bytes, each with two names. A fake header
    // inside a quoted name starts no line, so it is not counted.
    EXPECT_EQ(headers, 4);
}

}  // namespace
}  // namespace tallowmere
