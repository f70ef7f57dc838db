/*
 * Ties a button's toggle state to the "on" property of one routing and paints that state as a
 * sphere.
 */
#include "sampler/pages/modulation/QLModulationPowerButton.h"

QLModulationPowerButton::QLModulationPowerButton (const juce::ValueTree& tree)
    : juce::Button ("modpower"), routing (tree)
{
    setWantsKeyboardFocus (false);
    setClickingTogglesState (true);
    // The last argument asks for synchronous updates, so listeners hear of a change before the
    // write returns.
    getToggleStateValue().referTo (routing.getPropertyAsValue ("on", nullptr, true));
}

QLModulationPowerButton::~QLModulationPowerButton() = default;

void QLModulationPowerButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto colour = juce::Colour (getToggleState() ? 0xff8ac414 : 0xff9a9a9a);
    if (! isEnabled())
        colour = juce::Colour (0xff9a9a9a).withMultipliedAlpha (0.4f);
    juce::LookAndFeel_V2::drawGlassSphere (g, 0.0f, 0.0f, (float) getHeight(), colour, 2.0f);
}
