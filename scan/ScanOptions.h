#pragma once
// The options as the settings dialog's controls show them, and their mapping to a scan.

#include <string>

#include "scan/ScanTypes.h"

namespace tallowmere {

// The controls of the settings dialog; the defaults are its design values.
struct ScanOptions {
    int sldMaxResults = 50000;
    bool optLow = true;
    bool optModerate = false;
    bool optHigh = false;
    bool chkCrashProtection = true;
    bool chkZeroByteFiles = false;
    bool chkHiddenFiles = false;
    bool chkReadOnlyFiles = false;
};

inline constexpr int kAccuracyLow = 50;
inline constexpr int kAccuracyModerate = 5000;
inline constexpr int kAccuracyHigh = 30000;

// Copies the controls into the option variables; with no accuracy chosen intAccuracy keeps its value.
void ReadScanOptions(const ScanOptions& dialog, ScanParameters& optionVariables);

// ReadScanOptions, then the parameters of one scan. The include text ends with ';', which is dropped.
ScanParameters PrepareScanParameters(const ScanOptions& dialog, ScanParameters& optionVariables,
                                     const std::string& includeText, bool isCheckSubFolders);

}  // namespace tallowmere
