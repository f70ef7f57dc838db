/*
 * Scales the power symbol once at construction, so painting only fills the path in the colour of
 * the toggle state.
 */
#include "sampler/panels/base/QLOnOffButton.h"

#include "app/branding/QLCustomization.h"

QLOnOffButton::QLOnOffButton (const juce::String& name) : juce::Button (name)
{
    setWantsKeyboardFocus (false);
    setClickingTogglesState (true);
    if (auto customization = QLCustomization::getInstance())
        shape = customization->getPath ("power");
    // Proportions are kept, so a 30 x 60 symbol becomes 7.5 x 15; an empty shape paints nothing.
    if (! shape.isEmpty())
        shape.applyTransform (shape.getTransformToScaleToFit (0.0f, 0.0f, 15.0f, 15.0f, true));
    setColour (juce::ToggleButton::tickColourId, juce::Colour (onColour));
}

void QLOnOffButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (getToggleState() ? findColour (juce::ToggleButton::tickColourId) : juce::Colour (offColour));
    g.fillPath (shape);
}
