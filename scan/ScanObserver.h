#pragma once
// The one interface through which a scan reports. The window turns these events into captions,
// the command-line scanner into its progress line; tests record them.

#include <cstdint>
#include <string>

namespace tallowmere {

// Figures of the comparison phase after a pass (one pass per anchor, or a batch of them).
struct ComparisonStats {
    int64_t filesScanned = 0;      // anchors finished (N at the end)
    int64_t totalFiles = 0;        // N, the collected files
    int64_t duplicates = 0;        // files in groups so far, first files included
    uint64_t spaceUsed = 0;        // bytes in groups so far, first files included
    int64_t groups = 0;            // groups found so far
    int64_t elapsedSeconds = 0;
    int64_t remainingSeconds = 1;
    double progress = 0.0;         // 0 to 100
};

// The phases of a scan, in the order RunScan runs them.
enum class ScanPhase { Collecting, Ordering, Comparing };

class ScanObserver {
public:
    virtual ~ScanObserver() = default;

    // A phase begins. Each phase begins once per scan, also after a stop.
    virtual void OnPhaseStarted(ScanPhase /*phase*/) {}

    // Collection: a folder is entered ("Reading folder: ..."), a file is added (N counts it).
    virtual void OnFolderEntered(const std::string& /*folder*/) {}
    virtual void OnFileCollected(int64_t /*totalFiles*/, int64_t /*elapsedSeconds*/) {}
    // A folder could be opened but its listing could not be read to the end.
    virtual void OnListingFailed(const std::string& /*folder*/) {}
    // The scan cannot go on: a folder, or a file in it that the comparison reads, could not be
    // opened for want of file descriptors (error is EMFILE or ENFILE) and the scan held none it
    // could give back (the comparison: for a few seconds). The scan then ends as aborted, without
    // asking and with no group; the files collected or compared are not all there are.
    virtual void OnScanFailed(const std::string& /*folder*/, int /*error*/) {}
    // The elapsed time moved while ordering files by size.
    virtual void OnElapsed(int64_t /*elapsedSeconds*/) {}
    // Comparison: it starts ("Finding duplicate files..."), passes report their figures.
    virtual void OnComparisonStarted() {}
    virtual void OnComparisonProgress(const ComparisonStats& /*stats*/) {}
    // The user confirmed the stop ("Aborting the search. Please wait...").
    virtual void OnAborting() {}

    // Hook: a point inside a long loop, reached when the crash-protection option is set. The window
    // runs the scan on a worker thread and needs no such point; tests look in here.
    virtual void Yield() {}
    // Hook: ask "Do you want to stop the search?"; true means Yes.
    virtual bool ConfirmStop() { return true; }
};

}  // namespace tallowmere
