// tallowmere-floor: the least work a byte scan of a tree must do, timed beside the scan itself.
//   tallowmere-floor [--runs N] [--warm-only | --cold-only] [--formats PATTERNS] TREE
//
// The floor is the walk alone (`find TREE -printf %s`) plus one open, one 4 KiB read and one close
// of every file that shares its size with another (the files any byte scan must open at least
// once): on one thread per core when the tree is in the page cache, 32 at a time when it is not.
// Beside it, "copies" is what reading every byte of the files that have a copy costs, the same
// way: the rest of the work a byte scan at High cannot leave out where such files are small.
// The scan is timed at High and at Low with every file of the tree (hidden, read-only, empty).
// Warm figures are the best of N runs after a warm-up; cold ones drop the page cache before each
// part, which needs root: without it the cold half is skipped, and the program says so.
//
// With --memory it times the memory of earlier scans instead, at High: the first scan into an
// empty store against a scan without one, and rescans of the unchanged tree, warm and cold,
// against the walk alone; and the store's bytes per file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cache/ContentStore.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"
#include "scan/UniqueFd.h"

extern char** environ;

namespace {

using namespace tallowmere;
using Clock = std::chrono::steady_clock;

// The original 42 photo formats of the settings' format list.
constexpr const char* kClassicFormats =
    "*.BMP;*.CR2;*.CRW;*.CUT;*.DC2;*.DCR;*.DCS;*.DSC;*.DDS;*.EXR;*.GIF;*.HDR;*.ICO;*.ICON;*.IFF;*.J2C;*.J2K;"
    "*.JIF;*.JNG;*.JP2;*.JPE;*.JPEG;*.JPG;*.MNG;*.NEF;*.NRW;*.PBM;*.PCD;*.PCT;*.PCX;*.PICT;*.PIC;*.PNG;*.PPM;"
    "*.PSD;*.PDD;*.RAS;*.SGI;*.TGA;*.TIF;*.TIFF;*.WBMP;";

constexpr int kColdReadsInFlight = 32;

struct Settings {
    std::string tree;
    std::string formats = kClassicFormats;
    int runs = 3;
    bool warm = true;
    bool cold = true;
    bool memory = false;
};

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool DropPageCache()
{
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return static_cast<bool>(drop);
}

// `find TREE -printf %s\n` with its output thrown away; the seconds it took.
double TimeFind(const std::string& tree)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string find = "find";
    std::string format = "-printf";
    std::string sizes = "%s\n";
    std::string root = tree;
    char* argv[] = {find.data(), root.data(), format.data(), sizes.data(), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        std::cerr << "cannot run find\n";
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return Seconds(start);
}

ScanSetup SetupFor(const Settings& settings, Accuracy accuracy)
{
    ScanSetup setup;
    setup.lstFolders = {settings.tree.ends_with('/') ? settings.tree : settings.tree + "/"};
    setup.isCheckSubFolders = true;
    setup.includeText = settings.formats;
    setup.options.sldMaxResults = 0;
    ChooseAccuracy(setup.options, accuracy);
    setup.options.chkCrashProtection = false;
    setup.options.chkZeroByteFiles = true;
    setup.options.chkHiddenFiles = true;
    setup.options.chkReadOnlyFiles = true;
    return setup;
}

struct ScanFigures {
    double seconds = 0;
    std::size_t duplicates = 0;
    std::vector<std::string> candidates;  // non-empty files that share their size with another
    std::vector<std::string> copies;      // files the scan found a copy of
    std::size_t files = 0;                // collected
};

ScanFigures Scan(const Settings& settings, Accuracy accuracy, std::shared_ptr<ContentMemory> memory = nullptr)
{
    ScanParameters parameters;
    ScanState state;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    ScanSetup setup = SetupFor(settings, accuracy);
    setup.memory = std::move(memory);
    const Clock::time_point start = Clock::now();
    RunScan(setup, parameters, state, control, observer, clock);
    ScanFigures figures{Seconds(start), state.duplicates.size(), {}, {}};
    for (const DuplicateEntry& entry : state.duplicates) figures.copies.push_back(entry.path);
    figures.files = state.files.size();
    // The collected files are left ordered by size.
    const auto& files = state.files;
    for (std::size_t begin = 0; begin < files.size();) {
        std::size_t end = begin + 1;
        while (end < files.size() && files[end].size == files[begin].size) ++end;
        if (end - begin >= 2 && files[begin].size > 0) {
            for (std::size_t k = begin; k < end; ++k) figures.candidates.push_back(files[k].path);
        }
        begin = end;
    }
    return figures;
}

// Opens, reads and closes every file, on the given number of threads: its first 4 KiB, or all of it.
double TimeReads(const std::vector<std::string>& paths, int threads, bool isWhole = false)
{
    std::atomic<std::size_t> next{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&] {
            std::vector<char> buffer(isWhole ? 1 << 20 : 4096);
            for (std::size_t k = next++; k < paths.size(); k = next++) {
                const UniqueFd fd(open(paths[k].c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
                for (off_t offset = 0; fd.IsOpen();) {
                    const ssize_t got = pread(fd.Get(), buffer.data(), buffer.size(), offset);
                    if (got < 0) std::perror("pread");
                    if (got <= 0 || !isWhole) break;
                    offset += got;
                }
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    return Seconds(start);
}

struct Row {
    double walk = 0;
    double reads = 0;
    double copies = 0;
    double high = 0;
    double low = 0;
    double Floor() const { return walk + reads; }
};

double Best(int runs, const std::function<double()>& run)
{
    double best = 1e300;
    for (int k = 0; k < runs; ++k) best = std::min(best, run());
    return best;
}

Row Warm(const Settings& settings, const ScanFigures& first)
{
    const std::vector<std::string>& candidates = first.candidates;
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    Row row;
    row.walk = Best(settings.runs, [&] { return TimeFind(settings.tree); });
    row.reads = Best(settings.runs, [&] { return TimeReads(candidates, cores); });
    row.copies = Best(settings.runs, [&] { return TimeReads(first.copies, cores, true); });
    row.high = Best(settings.runs, [&] { return Scan(settings, Accuracy::High).seconds; });
    row.low = Best(settings.runs, [&] { return Scan(settings, Accuracy::Low).seconds; });
    return row;
}

// Each part starts from an empty page cache; the reads follow the walk that loaded the metadata,
// as they do in a scan.
Row Cold(const Settings& settings, const ScanFigures& first)
{
    Row row;
    DropPageCache();
    row.walk = TimeFind(settings.tree);
    row.reads = TimeReads(first.candidates, kColdReadsInFlight);
    row.copies = TimeReads(first.copies, kColdReadsInFlight, true);
    DropPageCache();
    row.high = Scan(settings, Accuracy::High).seconds;
    DropPageCache();
    row.low = Scan(settings, Accuracy::Low).seconds;
    return row;
}

void Print(const char* name, const Row& row)
{
    std::printf("%-5s floor %6.3f s (walk %6.3f + reads %6.3f; copies %6.3f)  High %6.3f s = %.2fx  Low %6.3f s = %.2fx"
                "  (with copies: floor %6.3f s, High %.2fx, Low %.2fx)\n",
                name, row.Floor(), row.walk, row.reads, row.copies, row.high, row.high / row.Floor(), row.low,
                row.low / row.Floor(), row.Floor() + row.copies, row.high / (row.Floor() + row.copies),
                row.low / (row.Floor() + row.copies));
}

Settings Parse(int argc, char** argv)
{
    Settings settings;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--runs" && k + 1 < argc) {
            settings.runs = std::max(1, std::atoi(argv[++k]));
        } else if (arg == "--formats" && k + 1 < argc) {
            settings.formats = argv[++k];
        } else if (arg == "--warm-only") {
            settings.cold = false;
        } else if (arg == "--cold-only") {
            settings.warm = false;
        } else if (arg == "--memory") {
            settings.memory = true;
        } else if (!arg.starts_with("--") && settings.tree.empty()) {
            settings.tree = arg;
        } else {
            settings.tree.clear();
            break;
        }
    }
    if (settings.tree.empty()) {
        std::cerr << "usage: tallowmere-floor [--runs N] [--warm-only | --cold-only] [--memory] [--formats PATTERNS] TREE\n";
        std::exit(2);
    }
    return settings;
}

}  // namespace

// A store in a fresh folder under the system's temporary folder, removed afterwards.
class ScratchStore {
public:
    ScratchStore()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallowmere-floor-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern + "/";
    }
    ~ScratchStore() { std::filesystem::remove_all(folder_); }
    std::shared_ptr<ContentMemory> Store() const { return std::make_shared<ContentStore>(folder_); }
    uintmax_t Bytes() const
    {
        uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) bytes += entry.file_size();
        return bytes;
    }

private:
    std::string folder_;
};

void TimeMemory(const Settings& settings, std::size_t files)
{
    const ScratchStore scratch;
    Scan(settings, Accuracy::High);
    const double without = Best(settings.runs, [&] { return Scan(settings, Accuracy::High).seconds; });
    const double first = Scan(settings, Accuracy::High, scratch.Store()).seconds;
    const double walk = Best(settings.runs, [&] { return TimeFind(settings.tree); });
    const double rescan = Best(settings.runs, [&] { return Scan(settings, Accuracy::High, scratch.Store()).seconds; });
    std::printf("memory: first scan %.3f s = %.2fx a scan without it (%.3f s); store %.1f bytes per file\n", first,
                first / without, without, static_cast<double>(scratch.Bytes()) / static_cast<double>(files));
    std::printf("warm  rescan %.3f s = %.2fx the walk alone (find %.3f s)\n", rescan, rescan / walk, walk);
    if (!settings.cold || !DropPageCache()) return;
    const double coldWalk = TimeFind(settings.tree);
    DropPageCache();
    const double coldRescan = Scan(settings, Accuracy::High, scratch.Store()).seconds;
    std::printf("cold  rescan %.3f s = %.2fx the walk alone (find %.3f s)\n", coldRescan, coldRescan / coldWalk, coldWalk);
}

int main(int argc, char** argv)
{
    Settings settings = Parse(argc, argv);
    if (settings.memory) {
        const ScanFigures first = Scan(settings, Accuracy::High);
        TimeMemory(settings, first.files);
        return 0;
    }
    const ScanFigures first = Scan(settings, Accuracy::High);  // also warms the cache
    std::printf("%s: %zu candidates sharing a size, %zu duplicates at High\n", settings.tree.c_str(),
                first.candidates.size(), first.duplicates);
    if (settings.cold && !DropPageCache()) {
        std::printf("cold: skipped, dropping the page cache needs root\n");
        settings.cold = false;
    }
    if (settings.cold) Print("cold", Cold(settings, first));
    if (settings.warm) {
        Scan(settings, Accuracy::High);
        Print("warm", Warm(settings, first));
    }
    return 0;
}
