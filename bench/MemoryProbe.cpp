// tallowmere-memprobe: peak memory of the engine's lists for a million collected files.
//   tallowmere-memprobe [--files N] [--grouped PERCENT] [TREE]
// Without TREE it fills files with N entries of realistic ~80-byte paths the way the walk
// appends them, orders them, runs the comparison over them and prints the peak resident memory
// after each step. The files do not exist, so every pair of non-empty files is unequal after one
// failed open; the empty ones (PERCENT of them, default 30, zero-byte option on) form one group,
// so duplicates and the results order are filled as in a scan with many duplicates.
// With TREE it runs a whole scan of that folder and prints the peak afterwards.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/BenchRandom.h"
#include "bench/BenchTree.h"
#include "scan/DuplicateComparison.h"
#include "results/ResultOrder.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"

namespace {

using namespace tallowmere;

// "/home/anna/Pictures/2019/2019-07-14 Summer holiday/DCIM/100CANON/IMG_004711.JPG"
std::string RealisticPath(int64_t i)
{
    std::string number = std::to_string(i);
    number.insert(0, number.size() < 6 ? 6 - number.size() : 0, '0');
    const std::string year = std::to_string(2005 + i % 20);
    return "/home/anna/Pictures/" + year + "/" + year + "-07-14 Summer holiday/DCIM/" +
           std::to_string(100 + i % 7) + "CANON/IMG_" + number + ".JPG";
}

void Report(const char* step, std::size_t entries)
{
    std::printf("%-40s %9zu entries  peak RSS %7.1f MiB\n", step, entries, bench::PeakResidentMiB());
}

int ProbeLists(int64_t count, int64_t groupedPercent)
{
    bench::BenchRandom random(7);
    std::vector<FileEntry> files;
    uint64_t pathBytes = 0;
    for (int64_t i = 0; i < count; ++i) {
        const bool empty = i % 100 < groupedPercent;
        files.push_back({RealisticPath(i), empty ? 0 : 1024 + random.Below(50000) * 37});
        pathBytes += files.back().path.size();
    }
    std::printf("average path length %.1f bytes\n", static_cast<double>(pathBytes) / static_cast<double>(count));
    Report("files filled", files.size());

    ScanParameters parameters;
    parameters.accuracy = kAccuracyHigh;
    parameters.isCrashProtection = false;
    parameters.isSearchZeroByte = true;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    clock.Start();
    std::vector<DuplicateEntry> duplicates;
    FindDuplicates(files, parameters, control, observer, clock, duplicates);
    Report("after FindDuplicates (sort + compare)", duplicates.size());
    const std::vector<std::size_t> order = OrderDuplicateList(duplicates);
    Report("after OrderDuplicateList", order.size());
    return 0;
}

int ProbeTree(const std::string& tree)
{
    ScanSetup setup;
    setup.lstFolders = {tree.ends_with('/') ? tree : tree + "/"};
    setup.isCheckSubFolders = true;
    setup.includeText = "*.JPG;*.JPEG;*.JPE;*.PNG;*.TIF;*.TIFF;*.CR2;*.TXT;*.XMP;";
    setup.options.sldMaxResults = 0;
    ChooseAccuracy(setup.options, Accuracy::High);
    setup.options.chkCrashProtection = false;
    setup.options.chkZeroByteFiles = true;
    setup.options.chkHiddenFiles = true;
    setup.options.chkReadOnlyFiles = true;
    ScanParameters optionVariables;
    ScanState state;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    RunScan(setup, optionVariables, state, control, observer, clock);
    Report("after RunScan (files)", state.files.size());
    std::printf("%zu files in groups\n", state.duplicates.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int64_t count = 1'000'000;
    int64_t groupedPercent = 30;
    std::string tree;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc) {
            count = std::atoll(argv[++i]);
        } else if (arg == "--grouped" && i + 1 < argc) {
            groupedPercent = std::atoll(argv[++i]);
        } else if (!arg.starts_with("--") && tree.empty()) {
            tree = arg;
        } else {
            std::cerr << "usage: tallowmere-memprobe [--files N] [--grouped PERCENT] [TREE]\n";
            return 2;
        }
    }
    Report("start", 0);
    return tree.empty() ? ProbeLists(count, groupedPercent) : ProbeTree(tree);
}
