// tallowmere-scan: finds duplicate photo files from the command line, with the window's engine.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/ProcessLimits.h"
#include "app/ScanCommandLine.h"
#include "fileops/DuplicateListText.h"
#include "scan/Formatting.h"
#include "scan/RunScan.h"

namespace {

using namespace tallowmere;

ScanControl* g_control = nullptr;  // read by the Ctrl-C handler only

void OnInterrupt(int)
{
    if (g_control != nullptr) g_control->isStopRequested = true;
}

// Absolute, without "." segments or doubled slashes, ending with '/'. ".." is kept: through a
// link it does not mean the textual parent.
std::string FolderPathOf(const std::string& argument)
{
    std::string path = argument;
    if (path.empty() || path[0] != '/') {
        std::vector<char> buffer(4096);
        while (getcwd(buffer.data(), buffer.size()) == nullptr && errno == ERANGE) buffer.resize(buffer.size() * 2);
        path = std::string(buffer.data()) + "/" + path;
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

    void Show(const std::string& text, bool always = false)
    {
        if (!isEnabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - last_ < std::chrono::milliseconds(100)) return;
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
    bool isEnabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// A JSON string; bytes that are not UTF-8 become \udcXX escapes (one per byte), so that the exact
// file name can be recovered, as Python's surrogateescape does.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    char escape[16];
    for (std::size_t k = 0; k < n;) {
        const unsigned char c = s[k];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++k;
        } else if (c < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++k;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++k;
        } else {
            std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
            bool valid = length > 0 && k + length <= n;
            for (std::size_t j = 1; valid && j < length; ++j) valid = (s[k + j] & 0xC0) == 0x80;
            if (valid && length == 3) {
                const unsigned code = ((c & 0x0F) << 12) | ((s[k + 1] & 0x3F) << 6);
                valid = code >= 0x800 && (code < 0xD800 || code > 0xDFFF);
            }
            if (valid && length == 4) {
                const unsigned code = ((c & 0x07) << 18) | ((s[k + 1] & 0x3F) << 12);
                valid = code >= 0x10000 && code <= 0x10FFFF;
            }
            if (valid) {
                out.append(text, k, length);
                k += length;
            } else {
                std::snprintf(escape, sizeof escape, "\\udc%02x", c);
                out += escape;
                ++k;
            }
        }
    }
    return out + "\"";
}

void PrintText(const ScanState& state, const std::vector<std::size_t>& order)
{
    std::vector<DuplicateListRow> rows;
    rows.reserve(order.size());
    for (const std::size_t k : order) {
        const DuplicateEntry& e = state.DuplicateList[k];
        rows.push_back(DuplicateListRow{std::to_string(e.lngGroup), FormatSize(static_cast<int64_t>(e.sngSize)), e.strPath});
    }
    if (rows.empty()) return;
    std::cout << BuildDuplicateListText(rows, "\n") << "\n";
}

void PrintJson(const ScanState& state, const std::vector<std::size_t>& order, const ComparisonStats& totals)
{
    std::cout << "{\"groups\": [";
    int64_t current = -1;
    for (std::size_t r = 0; r < order.size(); ++r) {
        const DuplicateEntry& e = state.DuplicateList[order[r]];
        if (e.lngGroup != current) {
            if (current >= 0) std::cout << "]},";
            current = e.lngGroup;
            std::cout << "\n  {\"group\": " << e.lngGroup << ", \"size\": " << e.sngSize
                      << ", \"size_text\": " << JsonString(FormatSize(static_cast<int64_t>(e.sngSize))) << ", \"files\": [";
        } else {
            std::cout << ", ";
        }
        std::cout << JsonString(e.strPath);
    }
    if (current >= 0) std::cout << "]}\n";
    std::cout << "], \"files_scanned\": " << totals.totalFiles << ", \"duplicates\": " << totals.duplicates
              << ", \"duplicate_groups\": " << totals.groups << ", \"space_used\": " << totals.spaceUsed
              << ", \"space_used_text\": " << JsonString(FormatSize(static_cast<int64_t>(totals.spaceUsed))) << "}\n";
}

// Shows the progress, and remembers the last figures and the time of each phase.
class ScannerObserver final : public ScanObserver {
public:
    explicit ScannerObserver(bool showsProgress) : line_(showsProgress) {}

    void OnFolderEntered(const std::string& folder) override
    {
        const std::string counted = files_ > 0 ? std::to_string(files_) + " files. " : std::string();
        line_.Show(counted + "Reading folder: " + folder);
    }
    void OnFileCollected(int64_t totalFiles, int64_t) override { files_ = totalFiles; }
    void OnListingFailed(const std::string& folder) override
    {
        line_.Clear();
        std::cerr << "tallowmere-scan: could not read the folder " << folder << "\n";
    }
    void OnPhaseStarted(ScanPhase phase) override
    {
        switch (phase) {
        case ScanPhase::Collecting: Mark(nullptr); break;
        case ScanPhase::Ordering: Mark("collect"); break;
        case ScanPhase::Comparing: Mark("sort"); break;
        case ScanPhase::OrderingResults: Mark("compare"); break;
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

private:
    TerminalLine line_;
    int64_t files_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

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
        std::cout << ScanUsage();
        return 0;
    }

    ScanSetup& setup = command->setup;
    std::vector<std::string> folders;
    for (const std::string& argument : setup.lstFolders) {
        struct stat st {};
        if (stat(argument.c_str(), &st) != 0) {
            std::cerr << "tallowmere-scan: " << argument << ": no such folder, left out\n";
        } else if (!S_ISDIR(st.st_mode)) {
            std::cerr << "tallowmere-scan: " << argument << ": not a folder, left out\n";
        } else if (const std::string path = FolderPathOf(argument);
                   std::find(folders.begin(), folders.end(), path) == folders.end()) {
            folders.push_back(path);
        }
    }
    if (folders.empty()) return Usage("no folder to search");
    setup.lstFolders = folders;
    for (std::string& excluded : setup.lstFoldersEx) excluded = FolderPathOf(excluded);

    RaiseOpenFileLimit();
    ScanControl control;
    g_control = &control;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    ScannerObserver observer(isatty(STDERR_FILENO) != 0);
    ScanParameters optionVariables;
    ScanState state;
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, observer, clock);
    observer.Mark("order");
    observer.ClearProgress();
    g_control = nullptr;
    if (control.isAborted) {
        std::cerr << "tallowmere-scan: stopped\n";
        return 130;
    }

    if (command->isJson) {
        PrintJson(state, state.ResultOrder, observer.totals);
    } else {
        PrintText(state, state.ResultOrder);
    }
    std::cout << std::flush;
    observer.Mark("print");
    if (command->isTimings) std::cerr << observer.timings;
    return 0;
}
