#pragma once
// The options as the settings dialog's controls show them, and their mapping to a scan.

#include <cstdint>
#include <optional>
#include <string>

#include "scan/ScanTypes.h"

namespace tallowmere {

// The controls of the settings dialog; the defaults are its design values.
struct ScanOptions {
    int64_t sldMaxResults = 50000;  // 0 means no limit
    bool optLow = true;
    bool optModerate = false;
    bool optHigh = false;
    bool chkCrashProtection = true;
    bool chkZeroByteFiles = false;
    bool chkHiddenFiles = false;
    bool chkReadOnlyFiles = false;
    bool chkRemember = true;  // keep what scans read, so that a rescan reads only changed files
    MatchMode matchMode = MatchMode::Exact;  // the "Identical files" / "Same picture" / "Similar photos" buttons
    SimilarOptions similar;                  // the slider and check boxes of "Similar photos"
};

// The comparison depths the dialog offers; the value is accuracy, in bytes.
enum class Accuracy : int { Low = 50, Moderate = 5000, High = 30000 };

inline constexpr int kAccuracyLow = static_cast<int>(Accuracy::Low);
inline constexpr int kAccuracyModerate = static_cast<int>(Accuracy::Moderate);
inline constexpr int kAccuracyHigh = static_cast<int>(Accuracy::High);

// The accuracy the option buttons choose, tested Low, Moderate, High (the last chosen wins);
// nothing when no button is chosen.
std::optional<Accuracy> ChosenAccuracy(const ScanOptions& dialog);

// Chooses exactly the button of the accuracy.
void ChooseAccuracy(ScanOptions& dialog, Accuracy accuracy);

// Copies the controls into the option variables; with no accuracy chosen accuracy keeps its value.
void ReadScanOptions(const ScanOptions& dialog, ScanParameters& optionVariables);

// ReadScanOptions, then the parameters of one scan. The include text ends with ';', which is dropped.
ScanParameters PrepareScanParameters(const ScanOptions& dialog, ScanParameters& optionVariables,
                                     const std::string& includeText, bool isCheckSubFolders);

}  // namespace tallowmere
