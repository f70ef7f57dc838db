/*
 * Paints a full-height vertical line centred on x = 1; at a width of 3 it spans -0.5 to 2.5.
 */
#include "waveform/container/QLPlaybackScrubControl.h"

QLPlaybackScrubControl::QLPlaybackScrubControl()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

QLPlaybackScrubControl::~QLPlaybackScrubControl() = default;

void QLPlaybackScrubControl::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff008000));
    g.drawLine (1.0f, 0.0f, 1.0f, (float) getHeight(), (float) lineWidth);
}
