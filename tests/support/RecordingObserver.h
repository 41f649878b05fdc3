#pragma once
// A scan observer that records what a scan reports and answers the stop prompt as told.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scan/ScanObserver.h"

namespace tallowmere::testing {

class RecordingObserver : public ScanObserver {
public:
    void OnPhaseStarted(ScanPhase phase) override { phases.push_back(phase); }
    void OnFolderEntered(const std::string& folder) override
    {
        folders.push_back(folder);
        events.push_back("folder " + folder);
    }
    void OnFileCollected(int64_t totalFiles, int64_t elapsedSeconds) override
    {
        collected.push_back(totalFiles);
        collectedElapsed.push_back(elapsedSeconds);
        if (onFileCollected) onFileCollected(totalFiles);
    }
    void OnListingFailed(const std::string& folder) override { listingFailed.push_back(folder); }
    void OnScanFailed(const std::string& folder, int error) override
    {
        scanFailed.push_back(folder);
        scanFailedErrors.push_back(error);
    }
    void OnComparisonStarted() override { ++comparisonStarted; }
    void OnComparisonProgress(const ComparisonStats& stats) override { progress.push_back(stats); }
    void OnAborting() override
    {
        ++aborting;
        events.push_back("aborting");
    }
    void Yield() override { ++yields; }
    bool ConfirmStop() override
    {
        ++prompts;
        events.push_back("prompt");
        if (whilePromptOpen) whilePromptOpen();
        return answerYes;
    }

    bool answerYes = true;
    std::function<void()> whilePromptOpen;          // runs while the question is "on screen"
    std::function<void(int64_t)> onFileCollected;   // runs after each collected file

    std::vector<ScanPhase> phases;
    std::vector<std::string> folders;
    std::vector<std::string> events;
    std::vector<int64_t> collected;
    std::vector<int64_t> collectedElapsed;
    std::vector<std::string> listingFailed;
    std::vector<std::string> scanFailed;
    std::vector<int> scanFailedErrors;
    std::vector<ComparisonStats> progress;
    int comparisonStarted = 0;
    int aborting = 0;
    int yields = 0;
    int prompts = 0;
};

}  // namespace tallowmere::testing
