#pragma once

// A one-shot timer of the controller: a host that takes the vendor callbacks reads the keyboard's
// colours only some time after the editor opened, so half a second after createView the
// controller tells slot 0's listeners the current values again (reason "view"), as createView did.
// Message thread.

#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_events/juce_events.h>

namespace Kestova::WrapperLib {

class BaseController::NKSColorUpdaterTimer : public juce::Timer
{
public:
    static constexpr int kPeriodMs = 500;

    explicit NKSColorUpdaterTimer(BaseController& controller) : mController(controller) {}
    ~NKSColorUpdaterTimer() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        mController.NotifySlotParams(0, kRefreshReasonView);
    }

private:
    BaseController& mController;
};

} // namespace Kestova::WrapperLib
