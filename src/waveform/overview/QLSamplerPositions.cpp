/*
 * Draws a vertical line for each child of the voices' tree, at its fraction of the width, and lets
 * mouse clicks through.
 */
#include "waveform/overview/QLSamplerPositions.h"

QLSamplerPositions::QLSamplerPositions()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setOpaque (false);
}

void QLSamplerPositions::setPositions (const juce::ValueTree& positions)
{
    // ValueTree equality means the same shared tree, not equal content, so changed positions
    // inside it cause no repaint here.
    if (positions == positionsTree)
        return;
    positionsTree = positions;
    repaint();
}

void QLSamplerPositions::paint (juce::Graphics& g)
{
    if (! positionsTree.isValid())
        return;
    g.setColour (juce::Colour (lineColour));
    const auto width = (float) getWidth(), height = (float) getHeight();
    for (const auto& voice : positionsTree)
    {
        const float x = width * (float) voice.getProperty ("p");
        g.drawLine (x, 0.0f, x, height, 1.0f);
    }
}
