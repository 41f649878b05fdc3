// tallowmere-scan: finds duplicate photo files from the command line, with the window's engine.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/OutputStream.h"
#include "app/OutputText.h"
#include "app/ProcessLimits.h"
#include "app/ScanCommandLine.h"
#include "cache/CacheFolder.h"
#include "cache/ContentStore.h"
#include "match/PictureDataFinder.h"
#include "fileops/DuplicateListText.h"
#include "fileops/NotDuplicatesFile.h"
#include "fileops/QuotedName.h"
#include "match/SimilarComparison.h"
#include "scan/DuplicateOrder.h"
#include "scan/Formatting.h"
#include "scan/OpenPath.h"
#include "scan/RunScan.h"
#include "scan/UniqueFd.h"

namespace {

using namespace tallowmere;

ScanControl* g_control = nullptr;  // read by the Ctrl-C handler only

void OnInterrupt(int)
{
    if (g_control != nullptr) g_control->isStopRequested = true;
}

// The working folder, or nothing (errno set) when it cannot be named, for example once deleted.
std::optional<std::string> WorkingFolder()
{
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    // A working folder outside the process's root comes without a leading '/': it cannot be named either.
    if (buffer[0] != '/') {
        errno = ENOENT;
        return std::nullopt;
    }
    return std::string(buffer.data());
}

// Absolute, without "." segments or doubled slashes, ending with '/'. ".." is kept: through a
// link it does not mean the textual parent. Nothing (errno set) when a relative path cannot be
// resolved.
std::optional<std::string> FolderPathOf(const std::string& argument)
{
    std::string path = argument;
    if (path.empty() || path[0] != '/') {
        const std::optional<std::string> working = WorkingFolder();
        if (!working) return std::nullopt;
        path = *working + "/" + path;
    }
    std::string clean = "/";
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (!segment.empty() && segment != ".") clean += segment + "/";
        start = end + 1;
    }
    return clean;
}

// Progress on one terminal line, a few times a second.
class TerminalLine {
public:
    explicit TerminalLine(bool isEnabled) : isEnabled_(isEnabled) {}
    ~TerminalLine() { Clear(); }
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;

    // True when a line shown now would be seen: texts that cost something are built only then.
    bool IsDue() const { return isEnabled_ && std::chrono::steady_clock::now() - last_ >= kInterval; }

    void Show(const std::string& text, bool always = false)
    {
        if (!isEnabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - last_ < kInterval) return;
        last_ = now;
        std::string line = text;
        if (line.size() > 110) line = line.substr(0, 50) + "..." + line.substr(line.size() - 57);
        std::cerr << "\r\033[K" << line << std::flush;
        shown_ = true;
    }

    void Clear()
    {
        if (isEnabled_ && shown_) std::cerr << "\r\033[K" << std::flush;
        shown_ = false;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{100};

    bool isEnabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

void PrintText(const ScanState& state, const std::vector<std::size_t>& order, OutputStream& out)
{
    std::vector<DuplicateListRow> rows;
    rows.reserve(order.size());
    for (const std::size_t k : order) {
        const DuplicateEntry& e = state.duplicates[k];
        rows.push_back(DuplicateListRow{std::to_string(e.group), FormatSize(static_cast<int64_t>(e.size)), e.path});
    }
    if (rows.empty()) return;
    out << BuildDuplicateListText(rows, "\n") << "\n";
}

void PrintJson(const ScanState& state, const std::vector<std::size_t>& order, const ComparisonStats& totals,
               OutputStream& out)
{
    const bool isSimilarScan = state.parameters.matchMode == MatchMode::Similar;
    out << "{\"groups\": [";
    std::vector<const DuplicateEntry*> files;
    for (std::size_t r = 0; r < order.size();) {
        const DuplicateEntry& first = state.duplicates[order[r]];
        files.clear();
        for (; r < order.size() && state.duplicates[order[r]].group == first.group; ++r) {
            files.push_back(&state.duplicates[order[r]]);
        }
        out << (r == files.size() ? "" : ",") << "\n  {\"group\": " << first.group
            << ", \"size\": " << first.size << ", \"size_text\": " << JsonString(FormatSize(static_cast<int64_t>(first.size)))
            << ", \"match\": " << JsonGroupMatch(first.match) << ", " << JsonGroupFiles(files, isSimilarScan) << "}";
    }
    if (!order.empty()) out << "\n";
    out << "], \"files_scanned\": " << totals.totalFiles << ", \"duplicates\": " << totals.duplicates
        << ", \"duplicate_groups\": " << totals.groups << ", \"space_used\": " << totals.spaceUsed
        << ", \"space_used_text\": " << JsonString(FormatSize(static_cast<int64_t>(totals.spaceUsed))) << "}\n";
}

// Shows the progress, and remembers the last figures and the time of each phase.
class ScannerObserver final : public ScanObserver {
public:
    explicit ScannerObserver(bool showsProgress) : line_(showsProgress) {}

    void OnFolderEntered(const std::string& folder) override
    {
        // A deep folder's path is long: it is quoted only when the line is shown.
        if (!line_.IsDue()) return;
        const std::string counted = files_ > 0 ? std::to_string(files_) + " files. " : std::string();
        line_.Show(counted + "Reading folder: " + QuotedPath(folder));
    }
    void OnFileCollected(int64_t totalFiles, int64_t) override { files_ = totalFiles; }
    void OnListingFailed(const std::string& folder) override
    {
        line_.Clear();
        std::cerr << "tallowmere-scan: could not read the folder " << QuotedPath(folder) << "\n";
    }
    void OnScanFailed(const std::string& folder, int error) override
    {
        line_.Clear();
        std::cerr << "tallowmere-scan: could not open the folder " << QuotedPath(folder) << ": " << std::strerror(error)
                  << "; the scan was stopped\n";
        isFailed = true;
    }
    void OnPhaseStarted(ScanPhase phase) override
    {
        switch (phase) {
        case ScanPhase::Collecting: Mark(nullptr); break;
        case ScanPhase::Ordering: Mark("collect"); break;
        case ScanPhase::Comparing: Mark("sort"); break;
        }
    }
    void OnComparisonStarted() override { line_.Show("Finding duplicate files...", true); }
    void OnComparisonProgress(const ComparisonStats& stats) override
    {
        totals = stats;
        line_.Show("Finding duplicate files: " + std::to_string(stats.filesScanned) + " of " +
                   std::to_string(stats.totalFiles) + ", " + std::to_string(stats.groups) +
                   " groups, time remaining " + FormatDuration(stats.remainingSeconds));
    }
    // Ctrl-C is the answer: the scan stops at its next checkpoint.
    bool ConfirmStop() override { return true; }

    void ClearProgress() { line_.Clear(); }

    // Ends the timing of the phase that ran until now (nothing is noted for none) and starts the next.
    void Mark(const char* phase)
    {
        const auto now = std::chrono::steady_clock::now();
        if (phase != nullptr) {
            timings += std::string(phase) + " " + std::to_string(std::chrono::duration<double>(now - last_).count()) + " s\n";
        }
        last_ = now;
    }

    ComparisonStats totals;
    std::string timings;
    bool isFailed = false;  // the scan could not go on: its results are incomplete

private:
    TerminalLine line_;
    int64_t files_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The absolute path of a folder to search, or nothing after saying on standard error why it is
// left out. Paths of any length are checked like the paths the walk finds. A folder that cannot
// be looked at for want of file descriptors is not left out: the scan cannot run.
std::optional<std::string> SearchFolderOf(const std::string& argument, bool& isOutOfDescriptors)
{
    const UniqueFd fd(OpenPath(argument, O_PATH | O_CLOEXEC));
    struct stat st {};
    if (!fd.IsOpen() || fstat(fd.Get(), &st) != 0) {
        const int error = errno;
        if (error == EMFILE || error == ENFILE) {
            std::cerr << "tallowmere-scan: " << argument << ": " << std::strerror(error) << "\n";
            isOutOfDescriptors = true;
            return std::nullopt;
        }
        std::cerr << "tallowmere-scan: " << argument << ": "
                  << (error == ENOENT ? std::string("no such folder") : std::strerror(error)) << ", left out\n";
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::cerr << "tallowmere-scan: " << argument << ": not a folder, left out\n";
        return std::nullopt;
    }
    std::optional<std::string> path = FolderPathOf(argument);
    if (!path) {
        std::cerr << "tallowmere-scan: " << argument << ": cannot resolve the folder (" << std::strerror(errno)
                  << "), left out\n";
    }
    return path;
}

int Usage(const std::string& error)
{
    if (!error.empty()) std::cerr << "tallowmere-scan: " << error << "\n";
    std::cerr << ScanUsage();
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::string error;
    auto command = ParseScanCommand(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!command) return Usage(error);
    if (command->isHelp) {
        OutputStream out(STDOUT_FILENO);
        out << ScanUsage();
        return out.Flush() ? 0 : 1;
    }

    RaiseOpenFileLimit();
    ScanSetup& setup = command->setup;
    std::vector<std::string> folders;
    bool isOutOfDescriptors = false;
    for (const std::string& argument : setup.lstFolders) {
        if (const std::optional<std::string> path = SearchFolderOf(argument, isOutOfDescriptors);
            path && std::find(folders.begin(), folders.end(), *path) == folders.end()) {
            folders.push_back(*path);
        }
    }
    if (isOutOfDescriptors) return 1;
    if (folders.empty()) return Usage("no folder to search");
    setup.lstFolders = folders;
    setup.notDuplicates = ReadNotDuplicates(NotDuplicatesPath());
    for (std::string& excluded : setup.lstFoldersEx) {
        const std::optional<std::string> path = FolderPathOf(excluded);
        if (!path) return Usage(excluded + ": cannot resolve the folder (" + std::strerror(errno) + ")");
        excluded = *path;
    }
    // "Same picture" compares picture data, which the memory of byte digests cannot stand for.
    const bool isPicture = setup.options.matchMode == MatchMode::Picture;
    if (setup.options.chkRemember && !isPicture) setup.memory = std::make_shared<ContentStore>(DefaultCacheFolder());
    if (isPicture) setup.pictures = std::make_shared<PictureDataFinder>();
    std::shared_ptr<SimilarComparison> similar;
    if (setup.options.matchMode == MatchMode::Similar) {
        // Photos are read only by the picture helper, which a build without the window lacks.
        const std::vector<std::string> helper = HelperBesideProgram();
        if (helper.empty() || ::access(helper.front().c_str(), X_OK) != 0) {
            std::cerr << "tallowmere-scan: --match similar needs the picture helper "
                      << QuotedPath(helper.empty() ? std::string("tallowmere-decode") : helper.front()) << "\n";
            return 1;
        }
        similar = std::make_shared<SimilarComparison>(helper);
        setup.similarPhotos = similar;
    }

    ScanControl control;
    g_control = &control;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed pipe is a failed write, reported below, not a silent end.
    signal(SIGPIPE, SIG_IGN);

    ScannerObserver observer(isatty(STDERR_FILENO) != 0);
    ScanParameters optionVariables;
    ScanState state;
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, observer, clock);
    observer.Mark("compare");
    observer.ClearProgress();
    g_control = nullptr;
    if (observer.isFailed) return 1;
    if (control.isAborted) {
        std::cerr << "tallowmere-scan: stopped\n";
        return 130;
    }

    const std::vector<std::size_t> order = OrderDuplicateList(state.duplicates);
    observer.Mark("order");
    OutputStream out(STDOUT_FILENO);
    if (command->isJson) {
        PrintJson(state, order, observer.totals, out);
    } else {
        PrintText(state, order, out);
    }
    if (!out.Flush()) {
        std::cerr << "tallowmere-scan: could not write the results: " << std::strerror(out.Error()) << "\n";
        return 1;
    }
    observer.Mark("print");
    if (command->isTimings) std::cerr << observer.timings;
    // How many photos the helpers read; the others' fingerprints were remembered.
    if (command->isTimings && similar) std::cerr << "photos decoded " << similar->Decoded() << "\n";
    return 0;
}
