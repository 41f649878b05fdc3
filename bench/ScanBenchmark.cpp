// tallowmere-bench: times the phases of a scan and the whole scan on a generated photo tree.
//   tallowmere-bench [--tree=DIR] [--tree-kind=small|large|mixed] [--tree-files=N] [benchmark flags]
// Counters: files/s (or entries/s) and the process's peak resident memory so far (MiB).
// BM_DeepTree scans a chain of folders 1,000 and 3,000 deep with 100-byte names (made on first use
// in /tmp/tallowmere-bench/deep-N): the walk's cost must grow with the depth, not its square.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchRandom.h"
#include "bench/BenchTree.h"
#include "scan/DuplicateComparison.h"
#include "scan/FileCollection.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"
#include "scan/SearchRoots.h"
#include "scan/SizeOrdering.h"
#include "scan/UniqueFd.h"

namespace {

using namespace tallowmere;

// Every extension the generator writes, so the scan looks at the same files as the other tools.
constexpr const char* kEveryFormatInTree = "*.JPG;*.JPEG;*.JPE;*.PNG;*.TIF;*.TIFF;*.CR2;*.TXT;*.XMP;";
constexpr int64_t kSortEntries = 1000000;

bench::BenchTreeChoice& TreeChoice()
{
    static bench::BenchTreeChoice choice;
    return choice;
}

// The tree is generated on first use only, so the sort benchmarks alone never need one.
const std::string& TreePath()
{
    static const std::string path = bench::EnsureTree(TreeChoice());
    return path;
}

// The settings of a benchmark scan: every file of the tree, hidden, read-only and empty ones too.
ScanOptions BenchOptions(int accuracy)
{
    ScanOptions options;
    options.sldMaxResults = 0;
    ChooseAccuracy(options, static_cast<Accuracy>(accuracy));
    options.chkCrashProtection = false;
    options.chkZeroByteFiles = true;
    options.chkHiddenFiles = true;
    options.chkReadOnlyFiles = true;
    return options;
}

ScanParameters BenchParameters(int accuracy)
{
    ScanParameters optionVariables;
    return PrepareScanParameters(BenchOptions(accuracy), optionVariables, kEveryFormatInTree, true);
}

std::vector<FileEntry> CollectTree(int accuracy)
{
    const auto roots = BuildSearchRoots({TreePath()}, true);
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    std::vector<FileEntry> files;
    CollectFiles(roots, {}, BenchParameters(accuracy), control, observer, clock, files);
    return files;
}

const std::vector<FileEntry>& CollectedTree()
{
    static const std::vector<FileEntry> files = CollectTree(kAccuracyHigh);
    return files;
}

void SetCounters(benchmark::State& state, int64_t itemsPerIteration, const char* rateName)
{
    state.counters[rateName] = benchmark::Counter(static_cast<double>(itemsPerIteration * state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["files"] = static_cast<double>(itemsPerIteration);
    state.counters["peakRSS_MiB"] = bench::PeakResidentMiB();
}

void BM_CollectFiles(benchmark::State& state)
{
    const auto roots = BuildSearchRoots({TreePath()}, true);
    const ScanParameters parameters = BenchParameters(kAccuracyHigh);
    int64_t collected = 0;
    for (auto _ : state) {
        ScanControl control;
        ScanObserver observer;
        ScanClock clock;
        std::vector<FileEntry> files;
        CollectFiles(roots, {}, parameters, control, observer, clock, files);
        collected = static_cast<int64_t>(files.size());
        benchmark::DoNotOptimize(files.data());
    }
    SetCounters(state, collected, "files/s");
}

// The orders in which sizes may come from the walk.
enum SizeShape : int64_t { kRandom, kEqual, kRising, kFalling };

// Entries with photo-like paths and sizes of the given shape, as the walk would leave them.
std::vector<FileEntry> SortInput(SizeShape shape)
{
    bench::BenchRandom random(42);
    std::vector<FileEntry> files;
    files.reserve(kSortEntries);
    for (int64_t i = 0; i < kSortEntries; ++i) {
        const auto k = static_cast<uint64_t>(i);
        const uint64_t size = shape == kRandom ? random.Below(10'000'000)
                              : shape == kEqual ? 4096
                              : shape == kRising ? 1000 + 7 * k
                                                 : 1000 + 7 * (kSortEntries - k);
        files.push_back({"/home/user/Pictures/2023/holiday/IMG_" + std::to_string(i) + ".jpg", size});
    }
    return files;
}

// 1,000,000 entries of each shape; each must be ordered within a second.
void BM_Sort(benchmark::State& state)
{
    const std::vector<FileEntry> input = SortInput(static_cast<SizeShape>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FileEntry> files = input;
        ScanClock clock;
        clock.Start();
        state.ResumeTiming();
        Sort(files, 0, static_cast<int64_t>(files.size()) - 1, clock);
        benchmark::DoNotOptimize(files.data());
    }
    SetCounters(state, kSortEntries, "entries/s");
}


void BM_FindDuplicates(benchmark::State& state)
{
    const int accuracy = static_cast<int>(state.range(0));
    const ScanParameters parameters = BenchParameters(accuracy);
    const std::vector<FileEntry>& collected = CollectedTree();
    int64_t groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FileEntry> files = collected;
        std::vector<DuplicateEntry> duplicates;
        ScanControl control;
        ScanObserver observer;
        ScanClock clock;
        clock.Start();
        state.ResumeTiming();
        FindDuplicates(files, parameters, control, observer, clock, duplicates);
        groups = duplicates.empty() ? 0 : duplicates.back().group + 1;
    }
    SetCounters(state, static_cast<int64_t>(collected.size()), "files/s");
    state.counters["groups"] = static_cast<double>(groups);
}

// A whole scan of the folder with the benchmark settings.
ScanState ScanOnce(const std::string& folder, int accuracy)
{
    ScanSetup setup;
    setup.lstFolders = {folder};
    setup.isCheckSubFolders = true;
    setup.includeText = kEveryFormatInTree;
    setup.options = BenchOptions(accuracy);
    ScanParameters optionVariables;
    ScanState scan;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    RunScan(setup, optionVariables, scan, control, observer, clock);
    return scan;
}

int64_t GroupCount(const ScanState& scan) { return scan.duplicates.empty() ? 0 : scan.duplicates.back().group + 1; }

void BM_RunScan(benchmark::State& state)
{
    const int accuracy = static_cast<int>(state.range(0));
    int64_t collected = 0;
    int64_t groups = 0;
    for (auto _ : state) {
        const ScanState scan = ScanOnce(TreePath(), accuracy);
        collected = static_cast<int64_t>(scan.files.size());
        groups = GroupCount(scan);
    }
    SetCounters(state, collected, "files/s");
    state.counters["groups"] = static_cast<double>(groups);
}

// A chain of depth folders with names of nameLength bytes and two equal photos at the bottom. Its
// paths are far longer than PATH_MAX, so it is made one folder at a time through descriptors, in a
// temporary name that becomes the tree's only when it is whole.
std::string EnsureDeepTree(int depth, std::size_t nameLength)
{
    const std::string path = "/tmp/tallowmere-bench/deep-" + std::to_string(depth);
    if (std::filesystem::exists(path)) return path + "/";
    std::filesystem::create_directories("/tmp/tallowmere-bench");
    const std::string making = path + ".making";
    std::filesystem::remove_all(making);
    std::filesystem::create_directory(making);
    const std::string name(nameLength, 'd');
    UniqueFd folder(::open(making.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < depth && folder.IsOpen(); ++level) {
        if (::mkdirat(folder.Get(), name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat failed");
        folder = UniqueFd(::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!folder.IsOpen()) throw std::runtime_error("cannot open the deep folders");
    for (const char* file : {"a.jpg", "b.jpg"}) {
        const UniqueFd out(::openat(folder.Get(), file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!out.IsOpen() || ::write(out.Get(), "same bytes", 10) != 10) throw std::runtime_error("cannot write a photo");
    }
    std::filesystem::rename(making, path);
    return path + "/";
}

void BM_DeepTree(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const std::string tree = EnsureDeepTree(depth, 100);
    int64_t groups = 0;
    for (auto _ : state) groups = GroupCount(ScanOnce(tree, kAccuracyHigh));
    state.counters["folders/s"] = benchmark::Counter(static_cast<double>(depth * state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["peakRSS_MiB"] = bench::PeakResidentMiB();
}

BENCHMARK(BM_Sort)
    ->ArgName("shape")
    ->Arg(kRandom)
    ->Arg(kEqual)
    ->Arg(kRising)
    ->Arg(kFalling)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CollectFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FindDuplicates)
    ->ArgName("accuracy")
    ->Arg(kAccuracyLow)
    ->Arg(kAccuracyHigh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_RunScan)
    ->ArgName("accuracy")
    ->Arg(kAccuracyLow)
    ->Arg(kAccuracyHigh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_DeepTree)->ArgName("depth")->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    try {
        TreeChoice() = tallowmere::bench::TakeTreeArguments(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    } catch (const std::exception& error) {
        std::cerr << "tallowmere-bench: " << error.what() << "\n";
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
