#include "sampler/panels/base/QLSoloButton.h"

QLSoloButton::QLSoloButton (const juce::String& name, const juce::String& text) : juce::Button (name)
{
    setButtonText (text);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (false);
    setBufferedToImage (true);
}

void QLSoloButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    g.setColour (findColour (on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId));
    g.fillRect (getLocalBounds());
    g.setColour (findColour (on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId));
    g.setFont ((float) getHeight() * 0.7f);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
