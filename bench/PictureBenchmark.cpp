// tallowmere-picturebench: "Same picture, metadata may differ" at High against "Identical files"
// at High on one tree, warm, in one run (target: at most 1.5 times as long).
//   tallowmere-picturebench [--runs N] TREE
//
// Both scans read the usual photo formats with no memory of earlier scans; each time is the best
// of N alternating runs after one warm-up run of each, so the tree is in the page cache. Make a
// tree with `tallowmere-gentree --kind photos`.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "match/PictureDataFinder.h"
#include "scan/RunScan.h"
#include "scan/ScanOptions.h"

namespace {

using namespace tallowmere;
using Clock = std::chrono::steady_clock;

constexpr const char* kFormats = "*.JPG;*.JPEG;*.PNG;*.HEIC;*.HEIF;*.AVIF;*.WEBP;*.GIF;*.TIF;*.TIFF;";

struct Figures {
    double seconds = 0;
    std::size_t files = 0;
    std::size_t grouped = 0;
    std::size_t groups = 0;
    std::size_t samePictureGroups = 0;
};

Figures Scan(const std::string& tree, MatchMode mode)
{
    ScanSetup setup;
    setup.lstFolders = {tree.ends_with('/') ? tree : tree + "/"};
    setup.isCheckSubFolders = true;
    setup.includeText = kFormats;
    setup.options.sldMaxResults = 0;
    setup.options.chkCrashProtection = false;
    setup.options.matchMode = mode;
    ChooseAccuracy(setup.options, Accuracy::High);
    if (mode == MatchMode::Picture) setup.pictures = std::make_shared<PictureDataFinder>();

    ScanParameters parameters;
    ScanState state;
    ScanControl control;
    ScanObserver observer;
    ScanClock clock;
    const Clock::time_point start = Clock::now();
    RunScan(setup, parameters, state, control, observer, clock);
    Figures figures;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.files = state.files.size();
    figures.grouped = state.duplicates.size();
    std::set<int64_t> groups;
    std::set<int64_t> samePicture;
    for (const DuplicateEntry& e : state.duplicates) {
        groups.insert(e.group);
        if (e.match == GroupMatch::SamePicture) samePicture.insert(e.group);
    }
    figures.groups = groups.size();
    figures.samePictureGroups = samePicture.size();
    return figures;
}

// The best of runs for each mode after one warm-up run of each; the runs alternate, so that the
// other work on the machine weighs on both alike.
std::pair<Figures, Figures> Best(const std::string& tree, int runs)
{
    Figures exact = Scan(tree, MatchMode::Exact);
    Figures picture = Scan(tree, MatchMode::Picture);
    exact.seconds = picture.seconds = 1e300;
    for (int k = 0; k < runs; ++k) {
        for (auto [mode, best] : {std::pair{MatchMode::Exact, &exact}, std::pair{MatchMode::Picture, &picture}}) {
            const Figures figures = Scan(tree, mode);
            if (figures.seconds < best->seconds) *best = figures;
        }
    }
    return {exact, picture};
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string tree;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--runs" && k + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++k]));
        } else if (!arg.starts_with("--") && tree.empty()) {
            tree = arg;
        } else {
            std::fprintf(stderr, "usage: tallowmere-picturebench [--runs N] TREE\n");
            return 2;
        }
    }
    if (tree.empty()) {
        std::fprintf(stderr, "usage: tallowmere-picturebench [--runs N] TREE\n");
        return 2;
    }
    const auto [exact, picture] = Best(tree, runs);
    const auto print = [](const char* name, const Figures& f) {
        std::printf("%-18s %7.3f s  %zu files, %zu grouped in %zu groups (%zu same picture)\n", name, f.seconds, f.files,
                    f.grouped, f.groups, f.samePictureGroups);
    };
    print("Identical files", exact);
    print("Same picture", picture);
    const double ratio = picture.seconds / exact.seconds;
    std::printf("Same picture / Identical files at High, warm: %.2fx (target 1.5x)\n", ratio);
    return ratio <= 1.5 ? 0 : 1;
}
