#include "scan/RunScan.h"

#include "scan/DuplicateComparison.h"
#include "scan/FileCollection.h"
#include "scan/SearchRoots.h"

namespace tallowmere {

void RunScan(const ScanSetup& setup, ScanParameters& optionVariables, ScanState& state, ScanControl& control,
             ScanObserver& observer, ScanClock& clock)
{
    state = ScanState{};
    control.isAborted = false;
    state.SearchRoots = BuildSearchRoots(setup.lstFolders, setup.isCheckSubFolders);
    state.ExcludedFolders = BuildExclusions(setup.lstFoldersEx);
    state.parameters = PrepareScanParameters(setup.options, optionVariables, setup.includeText, setup.isCheckSubFolders);
    CollectFiles(state.SearchRoots, state.ExcludedFolders, state.parameters, control, observer, clock, state.FileList);
    FindDuplicates(state.FileList, state.parameters, control, observer, clock, state.DuplicateList);
}

}  // namespace tallowmere
