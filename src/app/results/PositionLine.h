#pragma once

#include "QLJuce.h"

/** The 2-pixel green line that a waveform or spectrogram cell of the playing record moves along
    with playback. Owned by its cell; ignores the mouse so that clicks reach the cell. */
class PositionLine : public juce::Component
{
public:
    PositionLine()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override  { g.fillAll (juce::Colour (0xff008000)); }
};
