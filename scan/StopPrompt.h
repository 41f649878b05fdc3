#pragma once
#include "scan/ScanClock.h"
#include "scan/ScanFlow.h"
#include "scan/ScanObserver.h"
#include "scan/ScanTypes.h"

namespace tallowmere {

// Asks the user whether to stop. The time the question stays open does not count as elapsed.
// Stop when the user answered Yes: the caller ends its phase.
ScanFlow StopPrompt(ScanControl& control, ScanObserver& observer, ScanClock& clock);

// A checkpoint: Go, unless a stop was requested and the user confirms it.
ScanFlow CheckStopRequest(ScanControl& control, ScanObserver& observer, ScanClock& clock);

}  // namespace tallowmere
