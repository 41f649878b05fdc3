#pragma once
// What the main window keeps of the scan: the option variables, the last scan's results and the
// flags of a running scan. Held by shared pointer so that a scan in progress keeps it alive
// even when the window goes away under it.

#include "scan/ScanClock.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

struct ScanSession {
    ScanParameters optionVariables;  // the user's current options (the settings dialog sets them)
    ScanState state;                 // the last scan's lists
    ScanControl control;
    ScanClock clock;
    bool isRunning = false;
    bool isWindowClosing = false;    // the window closes: the scan ends without asking
};

}  // namespace tallowmere
