#include "scan/RunScan.h"

#include <thread>

#include "scan/ContentMemory.h"
#include "scan/DuplicateComparison.h"
#include "scan/PhotoComparison.h"
#include "scan/FileCollection.h"
#include "scan/SearchRoots.h"
#include "scan/SizeOrdering.h"

namespace tallowmere {

void RunScan(const ScanSetup& setup, ScanParameters& optionVariables, ScanState& state, ScanControl& control,
             ScanObserver& observer, ScanClock& clock)
{
    state = ScanState{};
    control.isAborted = false;

    state.searchRoots = BuildSearchRoots(setup.lstFolders, setup.isCheckSubFolders);
    state.excludedFolders = BuildExclusions(setup.lstFoldersEx);
    state.parameters = PrepareScanParameters(setup.options, optionVariables, setup.includeText, setup.isCheckSubFolders);
    // The memory holds digests of file bytes and fingerprints of pictures, never digests of picture
    // data: "Same picture" scans without it.
    const bool isPicture = state.parameters.matchMode == MatchMode::Picture;
    if (!isPicture) state.parameters.memory = setup.memory;
    if (isPicture) state.parameters.pictures = setup.pictures;

    observer.OnPhaseStarted(ScanPhase::Collecting);
    std::vector<std::string> walkedFolders;
    {
        // The memory of earlier scans is read while the walk runs.
        std::jthread preparing;
        if (state.parameters.memory) {
            const bool isSimilar = state.parameters.matchMode == MatchMode::Similar && setup.similarPhotos;
            preparing = std::jthread([memory = state.parameters.memory, accuracy = state.parameters.accuracy, isSimilar] {
                if (isSimilar) {
                    memory->PrepareFingerprints();
                } else {
                    memory->Prepare(accuracy);
                }
            });
        }
        CollectFiles(state.searchRoots, state.excludedFolders, state.parameters, control, observer, clock, state.files,
                     ReadFolderEntry, state.parameters.memory ? &walkedFolders : nullptr);
    }

    // The files are ordered also after a stop during collection; the comparison then ends at once.
    observer.OnPhaseStarted(ScanPhase::Ordering);
    OrderBySize(state.files, state.parameters, observer, clock);

    observer.OnPhaseStarted(ScanPhase::Comparing);
    if (state.parameters.matchMode == MatchMode::Similar && setup.similarPhotos) {
        setup.similarPhotos->Group(state.files, state.parameters, control, observer, clock, state.duplicates);
    } else {
        GroupEqualFiles(state.files, state.parameters, control, observer, clock, state.duplicates);
    }
    LeaveOutMarkedGroups(state.duplicates, setup.notDuplicates);
    // What was read is kept for the next scan, and what is gone from the folders walked is dropped.
    if (state.parameters.memory) state.parameters.memory->Finish(walkedFolders, state.files);
    // The results outlive the scan; the memory, with everything it loaded, does not.
    state.parameters.memory.reset();
}

}  // namespace tallowmere
