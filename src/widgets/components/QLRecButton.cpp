/*
 * Mirrors the "recording" property of a shared tree: setStateTree takes its present value, the
 * listener follows later changes, and paintButton draws the toggle state as a red dot.
 */
#include "widgets/components/QLRecButton.h"

QLRecButton::QLRecButton()
    : juce::ToggleButton ("REC")
{
    setWantsKeyboardFocus (false);
}

QLRecButton::~QLRecButton()
{
    state.removeListener (this);
}

void QLRecButton::setStateTree (const juce::ValueTree& tree)
{
    state.removeListener (this);
    state = tree;
    state.addListener (this);
    setToggleState ((bool) state.getProperty ("recording", false), juce::dontSendNotification);
}

void QLRecButton::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Changes in child trees arrive here too, so the value is read from state, not from the tree
    // passed in.
    if (property == juce::Identifier ("recording"))
        setToggleState ((bool) state.getProperty (property, false), juce::dontSendNotification);
}

void QLRecButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    const auto dot = area.withSizeKeepingCentre (side, side);
    // A toggle that is on is drawn at full strength, hovered or not.
    const auto red = juce::Colours::red.withAlpha (getToggleState() ? 1.0f : (highlighted ? 0.6f : 0.35f));
    g.setColour (red);
    g.fillEllipse (dot);
}
