/*
 * Works as a self-listening radio button that fires selected when a click leaves it on, and
 * borrows its drawing from QLEnvelopeLabel so that both kinds of tab look alike.
 */
#include "sampler/panels/sound/QLHideEnvelopeLabel.h"

#include "sampler/panels/sound/QLEnvelopeLabel.h"

QLHideEnvelopeLabel::QLHideEnvelopeLabel (const juce::String& text)
    : juce::Button (text)
{
    setWantsKeyboardFocus (false);
    setClickingTogglesState (true);
    setRadioGroupId (radioGroup, juce::dontSendNotification);
    addListener (this);
}

QLHideEnvelopeLabel::~QLHideEnvelopeLabel()
{
    removeListener (this);
}

void QLHideEnvelopeLabel::buttonClicked (juce::Button*)
{
    if (getToggleState())
        selected();
}

void QLHideEnvelopeLabel::paintButton (juce::Graphics& g, bool, bool)
{
    QLEnvelopeLabel::paintLabel (g, *this, getLocalBounds(), juce::Justification::centred);
}
