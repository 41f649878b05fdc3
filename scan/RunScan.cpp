#include "scan/RunScan.h"

#include "scan/DuplicateComparison.h"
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

    observer.OnPhaseStarted(ScanPhase::Collecting);
    CollectFiles(state.searchRoots, state.excludedFolders, state.parameters, control, observer, clock, state.files);

    // The files are ordered also after a stop during collection; the comparison then ends at once.
    observer.OnPhaseStarted(ScanPhase::Ordering);
    OrderBySize(state.files, state.parameters, observer, clock);

    observer.OnPhaseStarted(ScanPhase::Comparing);
    GroupEqualFiles(state.files, state.parameters, control, observer, clock, state.duplicates);
    LeaveOutMarkedGroups(state.duplicates, setup.notDuplicates);
}

}  // namespace tallowmere
