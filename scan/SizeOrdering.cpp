#include "scan/SizeOrdering.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tallowmere {

namespace {

constexpr int64_t kLopsided = 16;
constexpr uint64_t kNoBound = std::numeric_limits<uint64_t>::max();

// The partition step on any range of keys; swap(a, b) exchanges two entries.
template <typename KeyAt, typename SwapAt>
int64_t PartitionSteps(int64_t first, int64_t last, KeyAt keyAt, SwapAt swapAt)
{
    const uint64_t x = keyAt(first);
    int64_t i = first;
    int64_t j = last;
    while (i < j) {
        while (keyAt(i) <= x && i < last) ++i;
        while (keyAt(j) > x) --j;
        if (i < j) swapAt(i, j);
    }
    swapAt(first, j);
    return j;
}

// A size with the number of its entry in the range being sorted.
struct SortKey {
    uint64_t size;
    std::size_t entry;
};

// Sorts the keys with the partition steps unchanged. When the pivot is the largest key of its
// range, a partition only exchanges the first and the last entry and the range shrinks by one;
// that case is done in O(1) per step, so ranges of many equal sizes cost linear time. The smaller
// part is sorted by recursion, the larger by the loop. Sizes that rise or fall in walk order make
// every partition lopsided; once a range has seen about twice the logarithm of the whole of such
// steps, it is finished by a stable sort by size instead.
class KeySorter {
public:
    KeySorter(std::vector<SortKey>& keys, const ScanClock& clock, ScanObserver* observer, bool isCrashProtection)
        : keys_(keys), clock_(clock), observer_(observer), isCrashProtection_(isCrashProtection)
    {
    }

    void Sort()
    {
        const auto count = static_cast<int64_t>(keys_.size());
        SortRange(0, count - 1, DepthLimit(static_cast<uint64_t>(count)), kNoBound);
    }

private:
    // About twice the base-2 logarithm of the length.
    static int DepthLimit(uint64_t length)
    {
        int limit = 0;
        for (; length > 1; length >>= 1) limit += 2;
        return limit;
    }

    // A partition whose smaller part is under a sixteenth of the range hardly shrinks it. Only such
    // steps count towards the depth, so random sizes, whose partitions are mostly even, keep the
    // order of the partition steps.
    static bool IsLopsided(int64_t left, int64_t right) { return std::min(left, right) * kLopsided < left + right; }

    // No entry of the range is larger than bound: the pivot of the partition that made the range
    // its left part, or the largest size there is.
    void SortRange(int64_t first, int64_t last, int depthLeft, uint64_t bound)
    {
        while (first < last) {
            if (depthLeft < 0) {
                StableSortRange(first, last);
                return;
            }
            Report();
            if (keys_[first].size == bound) {
                // The pivot is the largest size: the partition would only exchange first and last.
                while (first < last && keys_[first].size == bound) {
                    Swap(first, last);
                    --last;
                }
                --depthLeft;
                continue;
            }
            const uint64_t pivot = keys_[first].size;
            const int64_t p = PartitionSteps(
                first, last, [this](int64_t k) { return keys_[k].size; }, [this](int64_t a, int64_t b) { Swap(a, b); });
            if (IsLopsided(p - first, last - p)) --depthLeft;
            if (p - first < last - p) {
                SortRange(first, p - 1, depthLeft, pivot);
                first = p + 1;
                bound = kNoBound;
            } else {
                SortRange(p + 1, last, depthLeft, kNoBound);
                last = p - 1;
                bound = pivot;
            }
        }
    }

    // Orders the range by size; entries of equal size keep their current order.
    void StableSortRange(int64_t first, int64_t last)
    {
        std::stable_sort(keys_.begin() + first, keys_.begin() + last + 1,
                         [](const SortKey& a, const SortKey& b) { return a.size < b.size; });
    }

    void Swap(int64_t a, int64_t b) { std::swap(keys_[a], keys_[b]); }

    // Elapsed time for the window, and a chance to repaint, every few thousand partitions.
    void Report()
    {
        if (++calls_ % kPartitionsPerReport != 0) return;
        if (observer_ == nullptr) return;
        observer_->OnElapsed(clock_.ElapsedSeconds());
        if (isCrashProtection_) observer_->Yield();
    }

    std::vector<SortKey>& keys_;
    const ScanClock& clock_;
    ScanObserver* observer_;
    bool isCrashProtection_;
    uint64_t calls_ = 0;
};

}  // namespace

void SwapFileEntries(std::vector<FileEntry>& files, int64_t a, int64_t b)
{
    std::swap(files[a], files[b]);
}

int64_t Partition(std::vector<FileEntry>& files, int64_t first, int64_t last)
{
    return PartitionSteps(
        first, last, [&files](int64_t k) { return files[k].size; },
        [&files](int64_t a, int64_t b) { SwapFileEntries(files, a, b); });
}

void Sort(std::vector<FileEntry>& files, int64_t first, int64_t last, const ScanClock& d, ScanObserver* observer,
          bool isCrashProtection)
{
    if (observer != nullptr) observer->OnElapsed(d.ElapsedSeconds());
    if (first >= last) return;

    // Sort compact (size, entry number) pairs, then move each entry once into its place.
    const auto count = static_cast<std::size_t>(last - first + 1);
    std::vector<SortKey> keys(count);
    for (std::size_t k = 0; k < count; ++k) keys[k] = SortKey{files[first + k].size, k};

    KeySorter(keys, d, observer, isCrashProtection).Sort();

    // Entry k of the sorted range is entry order[k] of the unsorted one: follow each cycle of
    // that permutation once, moving every entry straight into its place.
    for (std::size_t start = 0; start < count; ++start) {
        if (keys[start].entry == start) continue;
        FileEntry held = std::move(files[first + start]);
        std::size_t k = start;
        while (keys[k].entry != start) {
            const std::size_t from = keys[k].entry;
            files[first + k] = std::move(files[first + from]);
            keys[k].entry = k;
            k = from;
        }
        files[first + k] = std::move(held);
        keys[k].entry = k;
    }
    if (observer != nullptr) observer->OnElapsed(d.ElapsedSeconds());
}

void OrderBySize(std::vector<FileEntry>& files, const ScanParameters& parameters, ScanObserver& observer,
                 const ScanClock& clock)
{
    Sort(files, 0, static_cast<int64_t>(files.size()) - 1, clock, &observer, parameters.isCrashProtection);
}

}  // namespace tallowmere
