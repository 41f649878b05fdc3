#pragma once
#include "scan/ScanClock.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

// Asks the user whether to stop. The time the question stays open does not count as elapsed.
// Returns true when the caller ends its phase (the user answered Yes).
bool StopPrompt(ScanControl& control, ScanObserver& observer, ScanClock& clock);

}  // namespace tallowmere
