#include "scan/SizeOrdering.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tallowmere {

namespace {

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

// Sorts keys[first..last] together with their entry numbers, with the partition steps unchanged.
// When the pivot is the largest key of its range, a partition only exchanges the first and the
// last entry and the range shrinks by one; that case is done in O(1) per step, so ranges of many
// equal sizes cost linear time. The smaller part is sorted by recursion, the larger by the loop.
class KeySorter {
public:
    KeySorter(std::vector<uint64_t>& keys, std::vector<std::size_t>& order, const ScanClock& clock,
              ScanObserver* observer, bool isCrashProtection)
        : keys_(keys), order_(order), clock_(clock), observer_(observer), isCrashProtection_(isCrashProtection)
    {
    }

    void SortRange(int64_t first, int64_t last)
    {
        while (first < last) {
            Report();
            const uint64_t largest = *std::max_element(keys_.begin() + first, keys_.begin() + last + 1);
            while (first < last && keys_[first] == largest) {
                Swap(first, last);
                --last;
            }
            if (first >= last) return;
            const int64_t p = PartitionSteps(
                first, last, [this](int64_t k) { return keys_[k]; }, [this](int64_t a, int64_t b) { Swap(a, b); });
            if (p - first < last - p) {
                SortRange(first, p - 1);
                first = p + 1;
            } else {
                SortRange(p + 1, last);
                last = p - 1;
            }
        }
    }

private:
    void Swap(int64_t a, int64_t b)
    {
        std::swap(keys_[a], keys_[b]);
        std::swap(order_[a], order_[b]);
    }

    // Elapsed time for the window, and a chance to repaint, every few thousand partitions.
    void Report()
    {
        if (++calls_ % 4096 != 0) return;
        if (observer_ == nullptr) return;
        observer_->OnElapsed(clock_.ElapsedSeconds());
        if (isCrashProtection_) observer_->Yield();
    }

    std::vector<uint64_t>& keys_;
    std::vector<std::size_t>& order_;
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
        first, last, [&files](int64_t k) { return files[k].sngSize; },
        [&files](int64_t a, int64_t b) { SwapFileEntries(files, a, b); });
}

void Sort(std::vector<FileEntry>& files, int64_t first, int64_t last, const ScanClock& d, ScanObserver* observer,
          bool isCrashProtection)
{
    if (observer != nullptr) observer->OnElapsed(d.ElapsedSeconds());
    if (first >= last) return;

    // Sort compact (size, entry number) pairs, then move each entry once into its place.
    const auto count = static_cast<std::size_t>(last - first + 1);
    std::vector<uint64_t> keys(count);
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) keys[k] = files[first + k].sngSize;
    std::iota(order.begin(), order.end(), std::size_t{0});

    KeySorter(keys, order, d, observer, isCrashProtection).SortRange(0, static_cast<int64_t>(count) - 1);

    // Entry k of the sorted range is entry order[k] of the unsorted one: follow each cycle of
    // that permutation once, moving every entry straight into its place.
    for (std::size_t start = 0; start < count; ++start) {
        if (order[start] == start) continue;
        FileEntry held = std::move(files[first + start]);
        std::size_t k = start;
        while (order[k] != start) {
            const std::size_t from = order[k];
            files[first + k] = std::move(files[first + from]);
            order[k] = k;
            k = from;
        }
        files[first + k] = std::move(held);
        order[k] = k;
    }
    if (observer != nullptr) observer->OnElapsed(d.ElapsedSeconds());
}

}  // namespace tallowmere
