#pragma once
// The search for similar photos after the walk: the helpers fingerprint every photo in parallel
// (each opened the scan's safe way and checked), a memory spares the unchanged ones, and the
// fingerprints are grouped. A photo that cannot be opened, changed, or that no helper can read
// (or whose helper crashes or hangs) fails alone and joins no group. Plain C++.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "match/SimilarGrouping.h"
#include "picture/PictureFingerprint.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

class DecoderPool;

// Fingerprints kept between scans, keyed as the content digests are (device, inode, size and
// times); each call may come from any of the search's threads.
class FingerprintMemory {
public:
    virtual ~FingerprintMemory() = default;
    virtual std::optional<PictureFingerprint> Recall(const FileEntry& file) = 0;
    virtual void Remember(const FileEntry& file, const PictureFingerprint& fingerprint) = 0;
};

struct SimilarSearch {
    std::vector<SimilarGroup> groups;            // members number files of the input
    std::vector<PictureFingerprint> fingerprints;  // one a file; empty for a file that failed
    std::size_t decoded = 0;                     // fingerprints the helpers made (the others recalled)
    std::size_t failed = 0;
    bool stopped = false;                        // stop was set: no groups
};

// done(finished, total) after each file, from the search's threads.
using SimilarSearchProgress = std::function<void(std::size_t, std::size_t)>;

SimilarSearch FindSimilarPhotos(const std::vector<FileEntry>& files, DecoderPool& pool, const SimilarityOptions& options,
                                const std::atomic<bool>& stop, FingerprintMemory* memory = nullptr,
                                const SimilarSearchProgress& done = {});

// Which files are one shot kept as RAW and JPEG: same folder, same name up to the extension.
std::vector<SimilarPhoto> SimilarPhotosOf(const std::vector<FileEntry>& files,
                                          const std::vector<PictureFingerprint>& fingerprints);

}  // namespace tallowmere
