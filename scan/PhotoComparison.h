#pragma once
// A comparison that takes the place of the byte comparison after the walk, for a kind of match
// that the layers above the scan decide (similar photos, read by the picture helpers). It reports
// and hears a stop as the byte comparison does.

#include <vector>

#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

class PhotoComparison {
public:
    virtual ~PhotoComparison() = default;

    // Fills duplicates group by group, groups numbered from 0 in the order of their first files,
    // from the collected files ordered by size; ends at once when the scan is aborted, and at a
    // confirmed stop with no group.
    virtual void Group(const std::vector<FileEntry>& files, const ScanParameters& parameters, ScanControl& control,
                       ScanObserver& observer, ScanClock& clock, std::vector<DuplicateEntry>& duplicates) = 0;
};

}  // namespace tallowmere
