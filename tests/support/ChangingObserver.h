#pragma once
// A scan observer that runs a hook once the walk is over, before the comparison reads any file:
// where a test changes the tree behind the scan's back.

#include <functional>

#include "support/RecordingObserver.h"

namespace tallowmere::testing {

class ChangingObserver : public RecordingObserver {
public:
    void OnComparisonStarted() override
    {
        RecordingObserver::OnComparisonStarted();
        if (beforeComparison) beforeComparison();
    }
    std::function<void()> beforeComparison;
};

}  // namespace tallowmere::testing
