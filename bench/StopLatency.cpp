// tallowmere-stoplatency: how long a stop request waits for its prompt, in the three places where a
// scan used to be deaf to it, and how long the scan then takes to end.
//   tallowmere-stoplatency [--dir=DIR] [--delay-ms=N]
// The fixtures are made under DIR (default /dev/shm) and removed afterwards:
//   same-size run  100,000 files of one size that differ only in their last byte (one long run)
//   large reads    400 identical sparse files of 490 MB (the workers read them almost whole)
//   big folder     one folder of 1,000,000 files (listing and collecting it)
// The stop is requested N ms (default 500) after the phase it aims at has begun.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scan/DuplicateComparison.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"
#include "scan/SizeOrdering.h"

namespace {

using namespace tallowmere;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A folder that is removed with everything in it when the object goes away.
class ScratchFolder {
public:
    ScratchFolder(const std::string& parent, const std::string& name) : path_(parent + "/" + name)
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content, uint64_t sparseSize = 0)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    bool isWritten = content.empty() || ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (sparseSize > 0) isWritten = isWritten && ::ftruncate(fd, static_cast<off_t>(sparseSize)) == 0;
    ::close(fd);
    if (!isWritten) throw std::runtime_error("cannot write " + path);
}

// Answers Yes at once and notes when the prompt came; starts the stop timer when the aimed-at
// phase begins.
class StopTimer final : public ScanObserver {
public:
    StopTimer(ScanControl& control, std::chrono::milliseconds delay) : control_(control), delay_(delay) {}
    ~StopTimer() override
    {
        if (requester_.joinable()) requester_.join();
    }
    StopTimer(const StopTimer&) = delete;
    StopTimer& operator=(const StopTimer&) = delete;

    // Requests the stop after the delay, from another thread, as the Stop button or Ctrl-C would.
    void Arm()
    {
        requester_ = std::thread([this] {
            std::this_thread::sleep_for(delay_);
            requestedAt_ = Clock::now();
            isRequested_ = true;
            control_.isStopRequested = true;
        });
    }

    void OnPhaseStarted(ScanPhase phase) override
    {
        if (phase == aimedAt && !requester_.joinable()) Arm();
    }

    bool ConfirmStop() override
    {
        if (isRequested_ && promptLatencyMs < 0) promptLatencyMs = MillisecondsSince(requestedAt_);
        return true;
    }

    double EndLatencyMs() const { return isRequested_ ? MillisecondsSince(requestedAt_) : -1.0; }

    ScanPhase aimedAt = ScanPhase::Comparing;
    double promptLatencyMs = -1.0;

private:
    ScanControl& control_;
    std::chrono::milliseconds delay_;
    std::thread requester_;
    std::atomic<bool> isRequested_{false};
    Clock::time_point requestedAt_{};
};

void Report(const char* name, const StopTimer& timer, double endMs, const ScanControl& control)
{
    std::printf("%-16s prompt after %8.1f ms, scan ended %8.1f ms after the request%s\n", name, timer.promptLatencyMs,
                endMs, control.isAborted ? "" : " (not aborted: the phase ended before the request)");
    std::fflush(stdout);
}

// Files of one size compared at High: one run that the workers read for a long while.
void MeasureComparison(const char* name, const std::vector<FileEntry>& collected, std::chrono::milliseconds delay)
{
    std::vector<FileEntry> files = collected;
    ScanParameters parameters;
    parameters.accuracy = kAccuracyHigh;
    parameters.isCrashProtection = false;
    ScanControl control;
    StopTimer timer(control, delay);
    ScanClock clock;
    clock.Start();
    std::vector<DuplicateEntry> duplicates;
    OrderBySize(files, parameters, timer, clock);
    timer.Arm();
    GroupEqualFiles(files, parameters, control, timer, clock, duplicates);
    Report(name, timer, timer.EndLatencyMs(), control);
}

void SameSizeRun(const std::string& parent, std::chrono::milliseconds delay)
{
    const ScratchFolder folder(parent, "tallowmere-stop-run");
    std::string content(4096, 'x');
    std::vector<FileEntry> files;
    for (int k = 0; k < 100000; ++k) {
        content[content.size() - 1] = static_cast<char>(k);
        content[content.size() - 2] = static_cast<char>(k >> 8);
        content[content.size() - 3] = static_cast<char>(k >> 16);
        const std::string path = folder.Path() + "/f" + std::to_string(k) + ".jpg";
        WriteFile(path, content);
        files.push_back(FileEntry{path, content.size()});
    }
    MeasureComparison("same-size run", files, delay);
}

void LargeReads(const std::string& parent, std::chrono::milliseconds delay)
{
    const ScratchFolder folder(parent, "tallowmere-stop-large");
    constexpr uint64_t kSize = 490ULL * 1000 * 1000;
    std::vector<FileEntry> files;
    for (int k = 0; k < 400; ++k) {
        const std::string path = folder.Path() + "/f" + std::to_string(k) + ".jpg";
        WriteFile(path, "header", kSize);
        files.push_back(FileEntry{path, kSize});
    }
    MeasureComparison("large reads", files, delay);
}

void BigFolder(const std::string& parent, std::chrono::milliseconds delay)
{
    const ScratchFolder folder(parent, "tallowmere-stop-folder");
    const int dir = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw std::runtime_error("cannot open " + folder.Path());
    for (int k = 0; k < 1000000; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f%d.jpg", k);
        const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    ::close(dir);

    ScanSetup setup;
    setup.lstFolders = {folder.Path() + "/"};
    setup.includeText = "*.JPG;";
    setup.options.sldMaxResults = 0;
    setup.options.chkCrashProtection = false;
    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    StopTimer timer(control, delay);
    timer.aimedAt = ScanPhase::Collecting;
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, timer, clock);
    Report("big folder", timer, timer.EndLatencyMs(), control);
}

std::string OptionValue(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    const std::string prefix = "--" + name + "=";
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument.rfind(prefix, 0) == 0) return argument.substr(prefix.size());
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::string parent = OptionValue(argc, argv, "dir", "/dev/shm");
        const std::chrono::milliseconds delay(std::stoi(OptionValue(argc, argv, "delay-ms", "500")));
        std::printf("stop requested %lld ms into the phase; fixtures under %s\n", static_cast<long long>(delay.count()),
                    parent.c_str());
        SameSizeRun(parent, delay);
        LargeReads(parent, delay);
        BigFolder(parent, delay);
    } catch (const std::exception& error) {
        std::cerr << "tallowmere-stoplatency: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
