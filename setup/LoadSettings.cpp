#include "setup/LoadSettings.h"

#include <QString>
#include <charconv>

#include "scan/ScanOptions.h"
#include "setup/IniFile.h"
#include "setup/MaxResultsText.h"
#include "setup/Step1Panel.h"
#include "setup/frmSettings.h"

namespace tallowmere {

namespace {

std::string Read(const std::string& folder, const char* key) { return LoadIni(folder, "Settings", key); }

// A "0" or "1" key sets the flag; a missing key or any other text leaves it as it is.
void ReadFlag(const std::string& text, bool& flag)
{
    if (text == "1" || text == "0") flag = text == "1";
}

// The options of "Similar photos", each read only when its key is present and valid.
void ReadSimilarOptions(const std::string& folder, SimilarOptions& similar)
{
    const std::string similarity = LoadIni(folder, "Match", "Similarity");
    int percent = 0;
    const char* end = similarity.data() + similarity.size();
    const auto [ptr, ec] = std::from_chars(similarity.data(), end, percent);
    if (!similarity.empty() && ec == std::errc() && ptr == end && IsSimilarityInRange(percent)) similar.similarity = percent;
    ReadFlag(LoadIni(folder, "Match", "Turned"), similar.isTurned);
    ReadFlag(LoadIni(folder, "Match", "RawAndJpeg"), similar.isRawAndJpeg);
}

}  // namespace

void LoadSettings(frmSettings& settings, Step1Panel& step1, const std::string& settingsFolder,
                  ScanParameters& optionVariables)
{
    const std::string maxResults = Read(settingsFolder, "sldMaxResults");
    const std::string low = Read(settingsFolder, "optLow");
    const std::string moderate = Read(settingsFolder, "optModerate");
    const std::string high = Read(settingsFolder, "optHigh");
    const std::string crashProtection = Read(settingsFolder, "chkCrashProtection");
    const std::string zeroByte = Read(settingsFolder, "chkZeroByteFiles");
    const std::string hidden = Read(settingsFolder, "chkHiddenFiles");
    const std::string readOnly = Read(settingsFolder, "chkReadOnlyFiles");
    const std::string remember = LoadIni(settingsFolder, "Cache", "Remember");

    step1.LoadProtectedFolders();
    step1.SetFormatTexts(QString::fromStdString(LoadIni(settingsFolder, "Include", "IncludeFormat")),
                         QString::fromStdString(LoadIni(settingsFolder, "Exclude", "ExcludeFormat")));

    // A file written before the memory existed has no Cache section: the check box keeps what it shows.
    if (!remember.empty()) settings.SetRemember(remember == "1");

    const std::optional<int> sliderValue = MaxResultsFromText(maxResults);
    if (!sliderValue) return;

    ScanOptions options;
    options.sldMaxResults = *sliderValue;
    // Choosing an option button clears the others, so of two "True" keys the later one stays.
    options.optHigh = high == "True";
    options.optModerate = moderate == "True" && !options.optHigh;
    options.optLow = low == "True" && !options.optModerate && !options.optHigh;
    options.chkCrashProtection = crashProtection == "1";
    options.chkZeroByteFiles = zeroByte == "1";
    options.chkHiddenFiles = hidden == "1";
    options.chkReadOnlyFiles = readOnly == "1";
    options.chkRemember = settings.Options().chkRemember;
    // A file written before the choice existed has no [Match]: its scans stay byte comparisons.
    options.matchMode = MatchModeFromName(LoadIni(settingsFolder, "Match", "Mode")).value_or(MatchMode::Exact);
    options.similar = settings.Options().similar;
    ReadSimilarOptions(settingsFolder, options.similar);
    settings.SetOptions(options);

    ReadScanOptions(settings.Options(), optionVariables);
}

}  // namespace tallowmere
