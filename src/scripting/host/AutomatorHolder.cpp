/*
 * Draws one fixed notice in a panel that starts at 600 by 20 and counts refreshes; refresh and
 * resetToFirstView do no more to the display than ask for a repaint.
 */
#include "scripting/host/AutomatorHolder.h"

AutomatorHolder::AutomatorHolder()
{
    setSize (600, 20);
}

void AutomatorHolder::initialise()
{
    initialised = true;
}

void AutomatorHolder::resetToFirstView()
{
    repaint();
}

void AutomatorHolder::refresh()
{
    ++refreshes;
    repaint();
}

void AutomatorHolder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey.darker());
    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    g.drawText (TRANS ("Metadata workflows are not available yet."), getLocalBounds().reduced (10),
                juce::Justification::centred, true);
}
