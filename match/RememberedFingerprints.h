#pragma once
// The similar-photo search's memory of fingerprints, kept by the scan's memory of what it read
// (cache/ContentStore behind scan/ContentMemory) under the file's key, so that a rescan decodes
// only the photos that are new or changed. Plain C++.

#include "match/SimilarPhotoSearch.h"
#include "scan/ContentMemory.h"

namespace tallowmere {

class RememberedFingerprints final : public FingerprintMemory {
public:
    explicit RememberedFingerprints(ContentMemory& memory) : memory_(memory) {}

    std::optional<PictureFingerprint> Recall(const FileEntry& file) override;
    void Remember(const FileEntry& file, const PictureFingerprint& fingerprint) override;

private:
    ContentMemory& memory_;
};

}  // namespace tallowmere
