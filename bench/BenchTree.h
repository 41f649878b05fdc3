#pragma once
// The generated tree a benchmark runs on: where it is, made on first use when missing.

#include <cstdint>
#include <string>

#include "bench/TreeGenerator.h"

namespace tallowmere::bench {

struct BenchTreeChoice {
    std::string path = "/tmp/tallowmere-bench/small";
    TreeKind kind = TreeKind::Small;
    int64_t fileCount = 150000;
    uint64_t seed = 1;
};

// Takes --tree=DIR, --tree-kind=K, --tree-files=N and --tree-seed=N out of argv (the rest is left
// for the benchmark library); TALLOWMERE_BENCH_TREE names the folder when --tree is not given.
BenchTreeChoice TakeTreeArguments(int& argc, char** argv);

// The tree's folder, generated first when it does not exist. Prints what it does to stderr.
std::string EnsureTree(const BenchTreeChoice& choice);

// Peak resident memory of this process so far, in MiB.
double PeakResidentMiB();

}  // namespace tallowmere::bench
