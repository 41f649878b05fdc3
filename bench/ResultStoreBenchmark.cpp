// tallowmere-resultsbench: the results store at 200,000 rows: loading, the three marking
// commands, the status line and Clear Resolved.
// Counters: rows/s and the process's peak resident memory so far (MiB).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchRandom.h"
#include "bench/BenchTree.h"
#include "results/ClearResolved.h"
#include "results/LoadResults.h"
#include "results/Selection.h"
#include "results/SummaryLine.h"

namespace {

using namespace tallowmere;

constexpr std::size_t kRows = 200000;

// Groups of two to four files with ~80-byte paths, spread over a few hundred folders, in the
// order the comparison leaves them.
const std::vector<DuplicateEntry>& Duplicates()
{
    static const std::vector<DuplicateEntry> list = [] {
        bench::BenchRandom random(20240601);
        std::vector<DuplicateEntry> entries;
        entries.reserve(kRows);
        int64_t group = 0;
        while (entries.size() < kRows) {
            const uint64_t size = random.Between(20000, 12000000);
            const std::size_t files = std::min<std::size_t>(random.Between(2, 4), kRows - entries.size());
            for (std::size_t f = 0; f < files; ++f) {
                const std::string folder = "/home/user/Pictures/Camera Roll " + std::to_string(random.Below(400)) +
                                           "/2019-" + std::to_string(random.Between(1, 12)) + "/";
                entries.push_back({folder + "IMG_" + std::to_string(random.Below(100000)) + ".JPG", size, group});
            }
            ++group;
        }
        return entries;
    }();
    return list;
}

const ResultList& Loaded()
{
    static const ResultList list = BuildResultList(Duplicates());
    return list;
}

void Finish(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRows));
    state.counters["peakRSS_MiB"] = bench::PeakResidentMiB();
}

void BM_Load(benchmark::State& state)
{
    const std::vector<DuplicateEntry>& entries = Duplicates();
    for (auto _ : state) benchmark::DoNotOptimize(BuildResultList(entries));
    Finish(state);
}

template <void (*Mark)(ResultList&)>
void BM_Mark(benchmark::State& state)
{
    ResultList list = Loaded();
    for (auto _ : state) {
        Mark(list);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_SummaryLine(benchmark::State& state)
{
    const ResultList& list = Loaded();
    for (auto _ : state) benchmark::DoNotOptimize(SummaryLineText("250000", list));
    Finish(state);
}

void BM_CountSelectedFiles(benchmark::State& state)
{
    const ResultList& list = Loaded();
    for (auto _ : state) benchmark::DoNotOptimize(CountSelectedFiles(list));
    Finish(state);
}

// A quarter of the rows dealt with, as after a batch delete of part of the list.
void BM_ClearResolved(benchmark::State& state)
{
    ResultList managed = Loaded();
    for (std::size_t p = 1; p < managed.rows.size(); p += 4) managed.rows[p].isManaged = true;
    for (auto _ : state) {
        state.PauseTiming();
        ResultList list = managed;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ClearResolved(list));
        state.PauseTiming();
        list = ResultList();  // freeing the copy is not part of the command
        state.ResumeTiming();
    }
    Finish(state);
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mark<SelectAll>)->Name("BM_SelectAll")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mark<SelectNone>)->Name("BM_SelectNone")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mark<SelectAllDuplicates>)->Name("BM_SelectAllDuplicates")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountSelectedFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearResolved)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
