#pragma once
// What the main window keeps of the scan: the option variables, the last scan's results and the
// flags of a running scan. While a scan runs, its worker writes state, control and clock; the
// window reads the results only after the scan's end has reached it.

#include <atomic>

#include "scan/ScanClock.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

struct ScanSession {
    ScanParameters optionVariables;  // the user's current options (the settings dialog sets them)
    ScanState state;                 // the last scan's lists
    ScanControl control;
    ScanClock clock;
    bool isRunning = false;                  // from the Scan button to the end (window's thread only)
    std::atomic<bool> isWindowClosing{false};  // the window closes: the scan ends without asking
};

}  // namespace tallowmere
