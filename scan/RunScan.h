#pragma once
// One whole scan: roots, exclusions, parameters, collection, ordering, comparison.

#include <memory>
#include <string>
#include <vector>

#include "scan/NotDuplicates.h"
#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanOptions.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

class PhotoComparison;

// The state of Step 1 and of the settings dialog when the scan starts.
struct ScanSetup {
    std::vector<std::string> lstFolders;    // each ends with '/'
    std::vector<std::string> lstFoldersEx;
    bool isCheckSubFolders = false;
    std::string includeText;                // "*.JPG;*.PNG;" as shown on Step 1
    ScanOptions options;
    std::shared_ptr<ContentMemory> memory;  // null: the scan reads every file and remembers nothing
    std::vector<MarkedGroup> notDuplicates;  // groups the user marked as not duplicates
    // The comparison of similar photos, which the layers above provide; without it such a scan
    // compares bytes.
    std::shared_ptr<PhotoComparison> similarPhotos;
    std::shared_ptr<const PictureDataSource> pictures;  // for "Same picture"; null: files are compared whole
};

// Empties the state, then runs the stages in order: roots and exclusions, parameters, collection,
// ordering by size, comparison (less the groups marked as not duplicates), ordering of the results.
// control.isAborted tells how it ended.
void RunScan(const ScanSetup& setup, ScanParameters& optionVariables, ScanState& state, ScanControl& control,
             ScanObserver& observer, ScanClock& clock);

}  // namespace tallowmere
