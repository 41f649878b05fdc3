#pragma once
// The comparison of a "Similar photos" scan: the picture helpers fingerprint every collected file,
// and the fingerprints are grouped at the scan's similarity threshold. With a memory of earlier
// scans (ScanParameters::memory), only the photos that are new or changed are fingerprinted. Each
// group's files carry their similarity to its first file and their dimensions.

#include <cstddef>
#include <string>
#include <vector>

#include "scan/PhotoComparison.h"

namespace tallowmere {

class SimilarComparison final : public PhotoComparison {
public:
    // helperCommand: the picture helper program and its arguments.
    explicit SimilarComparison(std::vector<std::string> helperCommand);

    void Group(const std::vector<FileEntry>& files, const ScanParameters& parameters, ScanControl& control,
               ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates) override;

    // Photos the helpers fingerprinted in the last Group; the others were remembered from earlier scans.
    std::size_t Decoded() const { return decoded_; }

private:
    std::vector<std::string> helperCommand_;
    std::size_t decoded_ = 0;
};

// The picture helper beside a program: TALLOWMERE_HELPER_DIR below the folder of the running
// program, as the install and the build tree place it.
std::vector<std::string> HelperBesideProgram();

}  // namespace tallowmere
