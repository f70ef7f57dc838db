/*
 * Combines a power switch and a radio tab in one button: the small child takes its own clicks, the
 * rest of the tab toggles and reports through selected. The label listens to itself, so JUCE
 * delivers its clicks to buttonClicked. Drawing goes through a static helper that takes any
 * button, which the hide label uses too.
 */
#include "sampler/panels/sound/QLEnvelopeLabel.h"

#include "sampler/pages/theme/QLSamplerFonts.h"
#include "sampler/panels/base/QLOnOffButton.h"

QLEnvelopeLabel::QLEnvelopeLabel (const juce::String& prefix, const juce::String& text, int radioGroupId)
    : juce::Button ({})
{
    setName (text);

    onOffButton = std::make_unique<QLOnOffButton> (prefix + "_on");
    onOffButton->setColour (0x1006502, juce::Colour (powerOnColour));
    onOffButton->setWantsKeyboardFocus (false);
    addAndMakeVisible (*onOffButton);

    setWantsKeyboardFocus (false);
    setClickingTogglesState (true);
    setRadioGroupId (radioGroupId, juce::dontSendNotification);
    addListener (this);
}

QLEnvelopeLabel::~QLEnvelopeLabel()
{
    removeListener (this);
}

void QLEnvelopeLabel::buttonClicked (juce::Button*)
{
    if (getToggleState())
        selected();
}

void QLEnvelopeLabel::resized()
{
    // Centred vertically: in a tab 25 pixels high the switch sits at y = 5.
    onOffButton->setBounds (2, (getHeight() - 15) / 2, 15, 15);
}

void QLEnvelopeLabel::paintLabel (juce::Graphics& g, const juce::Button& label, juce::Rectangle<int> textArea,
                                  juce::Justification justification)
{
    const int w = label.getWidth(), h = label.getHeight();
    if (w < minimumWidth)
        return;
    if (label.getToggleState())
    {
        g.setColour (juce::Colour (tabColour));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) juce::jmax (h - 2, 0), 3.0f);
    }
    g.setColour (juce::Colour (textColour));
    g.setFont (QLSamplerFonts::getInstance()->ralewayBold.withHeight (13.0f));
    g.drawText (label.getName(), textArea, justification, true);
}

void QLEnvelopeLabel::paintButton (juce::Graphics& g, bool, bool)
{
    // The text starts at 20, clear of the switch, which ends at 2 + 15 = 17.
    paintLabel (g, *this, { 20, 0, getWidth() - 20, getHeight() }, juce::Justification::centredLeft);
}
