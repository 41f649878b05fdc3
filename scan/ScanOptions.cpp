/*
 * Maps the settings dialog's controls onto scan parameters. ChosenAccuracy reads the three
 * accuracy buttons and ChooseAccuracy sets them. ReadScanOptions copies the controls into the
 * long-lived option variables. PrepareScanParameters calls it, then builds one scan's
 * ScanParameters from those variables plus the include text and sub-folder choice, so the option
 * variables keep the last dialog values between scans.
 */
#include "scan/ScanOptions.h"

namespace tallowmere {

// High is tested first, so when several buttons are set the highest accuracy is returned: optLow
// and optHigh both true give High.
std::optional<Accuracy> ChosenAccuracy(const ScanOptions& dialog)
{
    if (dialog.optHigh) return Accuracy::High;
    if (dialog.optModerate) return Accuracy::Moderate;
    if (dialog.optLow) return Accuracy::Low;
    return std::nullopt;
}

void ChooseAccuracy(ScanOptions& dialog, Accuracy accuracy)
{
    // Each flag comes from an equality, so the matching button is set and the other two are
    // cleared.
    dialog.optLow = accuracy == Accuracy::Low;
    dialog.optModerate = accuracy == Accuracy::Moderate;
    dialog.optHigh = accuracy == Accuracy::High;
}

void ReadScanOptions(const ScanOptions& dialog, ScanParameters& optionVariables)
{
    optionVariables.maxResults = dialog.sldMaxResults;
    // With no button chosen the accuracy stays as it was.
    if (const std::optional<Accuracy> accuracy = ChosenAccuracy(dialog)) {
        optionVariables.accuracy = static_cast<int>(*accuracy);
    }
    optionVariables.isCrashProtection = dialog.chkCrashProtection;
    optionVariables.isSearchZeroByte = dialog.chkZeroByteFiles;
    optionVariables.isSearchHidden = dialog.chkHiddenFiles;
    optionVariables.isSearchReadOnly = dialog.chkReadOnlyFiles;
    optionVariables.matchMode = dialog.matchMode;
    optionVariables.similar = dialog.similar;
}

ScanParameters PrepareScanParameters(const ScanOptions& dialog, ScanParameters& optionVariables,
                                     const std::string& includeText, bool isCheckSubFolders)
{
    // The option variables are updated first, so an accuracy kept from an earlier scan (no button
    // chosen) flows into the new parameters.
    ReadScanOptions(dialog, optionVariables);

    // A fresh struct, so memory and pictures stay at their null defaults here; only the fields
    // copied below come from the dialog.
    ScanParameters parameters;
    parameters.maxResults = optionVariables.maxResults;
    parameters.accuracy = optionVariables.accuracy;
    parameters.isCrashProtection = optionVariables.isCrashProtection;
    parameters.isSearchZeroByte = optionVariables.isSearchZeroByte;
    parameters.isSearchHidden = optionVariables.isSearchHidden;
    parameters.isSearchReadOnly = optionVariables.isSearchReadOnly;
    parameters.isCheckSubFolders = isCheckSubFolders;
    parameters.matchMode = optionVariables.matchMode;
    parameters.similar = optionVariables.similar;
    // The include text ends with the ';' of its last pattern. Only that ';' is dropped: a
    // hand-edited text without it ("*.JPG;*.PNG") keeps its last pattern whole.
    parameters.filePattern = includeText;
    // "*.BMP;*.GIF;" becomes "*.BMP;*.GIF"; an empty text stays empty, guarded before back() is
    // read.
    if (!parameters.filePattern.empty() && parameters.filePattern.back() == ';') {
        parameters.filePattern.pop_back();
    }
    return parameters;
}

}  // namespace tallowmere
