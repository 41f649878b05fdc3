#pragma once
// Loads the options and the two format texts from settings.ini into the settings dialog and
// Step 1, then maps the dialog onto the option variables. Runs at start-up and before the
// settings dialog opens.

#include <string>

#include "scan/ScanTypes.h"

namespace tallowmere {

class frmSettings;
class Step1Panel;

// A missing or non-numeric sldMaxResults ends the load after the format captions: the dialog
// keeps what it shows and the option variables stay as they are.
void LoadSettings(frmSettings& settings, Step1Panel& step1, const std::string& settingsFolder,
                  ScanParameters& optionVariables);

}  // namespace tallowmere
