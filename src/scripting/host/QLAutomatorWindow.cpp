/*
 * Sets up a resizable document window around a panel it does not own, places it at stored or
 * default bounds, and hides it on close so that it can be shown again.
 */
#include "scripting/host/QLAutomatorWindow.h"

#include "app/services/QLApplication.h"
#include "scripting/host/AutomatorHolder.h"

QLAutomatorWindow::QLAutomatorWindow (AutomatorHolder& panel, const juce::String& boundsKey)
    : juce::DocumentWindow (TRANS ("Metadata Workflows"), juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, false);

    // Without a primary display the centre is half the default size, (460, 315), which puts the
    // top-left corner at (0, 0).
    const auto defaultBounds = juce::Rectangle<int> (920, 630).withCentre (
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
            ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre()
            : juce::Point<int> (460, 315));
    setBounds (QLApplication::getInstance()->getBoundsPreference (boundsKey, defaultBounds));
}

void QLAutomatorWindow::closeButtonPressed()
{
    setVisible (false);
}
