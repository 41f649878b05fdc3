#include "scan/StopPrompt.h"

namespace tallowmere {

bool StopPrompt(ScanControl& control, ScanObserver& observer, ScanClock& clock)
{
    const int64_t t1 = clock.Now();
    const bool isYes = observer.ConfirmStop();
    const int64_t t2 = clock.Now();
    // The time the question stayed open is not scan time.
    clock.scanStartTick += t2 - t1;

    if (isYes) {
        control.isAborted = true;
        observer.OnAborting();
    }
    control.isStopRequested = false;
    return isYes;
}

}  // namespace tallowmere
