#pragma once
// The comparison of a "Similar photos" scan: the picture helpers fingerprint every collected file,
// and the fingerprints are grouped at the scan's similarity threshold. Each group's files carry
// their similarity to its first file and their dimensions.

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

private:
    std::vector<std::string> helperCommand_;
};

// The picture helper beside a program: TALLOWMERE_HELPER_DIR below the folder of the running
// program, as the install and the build tree place it.
std::vector<std::string> HelperBesideProgram();

}  // namespace tallowmere
