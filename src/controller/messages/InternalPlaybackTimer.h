#pragma once

#include "QLJuce.h"

class QLAppController;

/** The controller's playback timer (50 ms while a sound plays): every tick goes to the
    controller's playback tick. Made on first use by the controller, which owns it. */
class InternalPlaybackTimer : public juce::Timer
{
public:
    explicit InternalPlaybackTimer (QLAppController& ownerToTell) : owner (ownerToTell) {}
    ~InternalPlaybackTimer() override  { stopTimer(); }

    void timerCallback() override;

private:
    QLAppController& owner;

    JUCE_DECLARE_NON_COPYABLE (InternalPlaybackTimer)
};
