/*
 * Turns collected files into runs of equal picture key and decides, for each class a comparison
 * found, whether its files are also byte-identical. RunsOfEqualPicture sorts file indexes by
 * (format, picture-data length), keeps only keys shared by two or more files, and moves their
 * picture data into the result. MatchOfClass then works on one class of that result: any class
 * that is all Whole files, or that mixes file sizes, is settled without I/O; only other classes
 * reopen their files and compare deciding bytes.
 */
#include "scan/PictureComparison.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "scan/FileReading.h"
#include "scan/FolderHandles.h"

namespace tallowmere {

PictureRuns RunsOfEqualPicture(const std::vector<FileEntry>& files, std::vector<PictureData> pictures)
{
    // Lengths are summed once here so that the sort's comparator does not walk every extent list
    // again at each comparison.
    std::vector<uint64_t> lengths(pictures.size());
    for (std::size_t k = 0; k < pictures.size(); ++k) lengths[k] = pictures[k].Length();
    const auto keyOf = [&](std::size_t k) { return std::make_tuple(pictures[k].format, lengths[k]); };
    // pictures must hold one entry per file; keyOf indexes both lists with the same k.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so files of one key keep their list order. Whole sorts first because it is the first
    // enumerator: A (Jpeg,100), B (Whole,50), C (Jpeg,100) sorts to B, A, C; B alone is dropped,
    // and A and C become run {0,2} with start 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });

    PictureRuns compared;
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        while (end < order.size() && keyOf(order[end]) == keyOf(order[begin])) ++end;
        if (end - begin >= 2) {
            const std::size_t first = compared.files.size();
            for (std::size_t i = begin; i < end; ++i) {
                compared.files.push_back(files[order[i]]);
                // Moving is possible because pictures was taken by value, and each index is
                // visited once.
                compared.pictures.push_back(std::move(pictures[order[i]]));
            }
            compared.runs.push_back(SizeRun{first, compared.files.size()});
            // The position in the full sorted order, not in compared.files, which holds only the
            // kept runs.
            compared.starts.push_back(begin);
        }
        begin = end;
    }
    return compared;
}

GroupMatch MatchOfClass(const PictureRuns& compared, const std::vector<std::size_t>& members, int accuracy,
                        FolderHandles& folders, const std::atomic<bool>& cancel)
{
    // Files compared whole were compared byte for byte.
    const auto isWhole = [&](std::size_t k) { return compared.pictures[k].format == PictureFormat::Whole; };
    if (std::all_of(members.begin(), members.end(), isWhole)) return GroupMatch::Identical;
    const FileEntry& first = compared.files[members.front()];
    const auto isOtherSize = [&](std::size_t k) { return compared.files[k].size != first.size; };
    // Files of different sizes cannot be byte-identical, whatever their picture data.
    if (std::any_of(members.begin(), members.end(), isOtherSize)) return GroupMatch::SamePicture;

    FileIdentity firstIdentity = first.identity;
    const UniqueFd firstFd = folders.Open(first, firstIdentity);
    if (!firstFd.IsOpen()) return GroupMatch::SamePicture;
    // All members now share the first file's size, so one layout serves every comparison.
    const SignatureLayout layout(first.size, accuracy);
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (cancel.load(std::memory_order_relaxed)) return GroupMatch::SamePicture;
        const FileEntry& other = compared.files[members[i]];
        FileIdentity identity = other.identity;
        const UniqueFd fd = folders.Open(other, identity);
        // Each file is compared only with the first, so one unreadable or differing file makes the
        // whole class SamePicture.
        if (!fd.IsOpen() || !DecidingBytesEqual(firstFd.Get(), fd.Get(), layout)) return GroupMatch::SamePicture;
    }
    return GroupMatch::Identical;
}

}  // namespace tallowmere
