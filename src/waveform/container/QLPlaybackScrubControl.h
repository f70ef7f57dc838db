#pragma once

#include "QLJuce.h"

/**
    The play head of the overview: a 3-pixel green line that the overview container moves to
    the play position on every playback tick. It takes no mouse clicks (the container under it
    handles them) and is buffered to an image, since only its position changes. Owned by the
    container.
*/
class QLPlaybackScrubControl : public juce::Component
{
public:
    static constexpr int lineWidth = 3;

    QLPlaybackScrubControl();
    ~QLPlaybackScrubControl() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLPlaybackScrubControl)
};
