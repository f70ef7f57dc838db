#include "waveform/area/QLOverviewArea.h"

QLOverviewArea::QLOverviewArea (const juce::ValueTree& overviewPrefs, const juce::ValueTree& callbackTree,
                                const juce::ValueTree& colourTree)
    : prefs (overviewPrefs), callbacks (callbackTree), colours (colourTree)
{
}

void QLOverviewArea::buildContents (bool withSecondaryStrip)
{
    secondaryStrip = withSecondaryStrip;
    secondaryValue = juce::var (0);
}

void QLOverviewArea::createToolStrip()
{
    toolStrip = true;
}

void QLOverviewArea::setWaveColour (juce::Colour colour)
{
    waveColour = colour;
    repaint();
}

juce::var QLOverviewArea::callCallback (const juce::Identifier& name, const juce::Array<juce::var>& arguments)
{
    const auto function = callbacks.getProperty (name);

    if (! function.isMethod())
        return {};

    const juce::var::NativeFunctionArgs args (juce::var(), arguments.begin(), arguments.size());
    return function.getNativeFunction() (args);
}

void QLOverviewArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.25f));
    g.setColour (waveColour.withAlpha (0.4f));
    g.drawHorizontalLine (getHeight() / 2, 0.0f, (float) getWidth());
}
