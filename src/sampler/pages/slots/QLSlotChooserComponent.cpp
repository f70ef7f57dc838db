/*
 * Shows a slot number between "<" and ">" buttons and lets them step it. The number lives in the
 * display's juce::Value; once bindSlotValue has made that refer to the caller's value, a button
 * press writes straight through to the shared source. The display listens to the same value, so a
 * change made elsewhere repaints it just as a press does.
 */
#include "sampler/pages/slots/QLSlotChooserComponent.h"

#include "sampler/pages/theme/QLSamplerFonts.h"

QLSlotDisplayComponent::QLSlotDisplayComponent()
    : font (QLSamplerFonts::getInstance()->ralewayBold.withHeight (12.0f))
{
    slot = 0;
    slot.addListener (this);
}

QLSlotDisplayComponent::~QLSlotDisplayComponent()
{
    slot.removeListener (this);
}

juce::String QLSlotDisplayComponent::getText() const
{
    return "SLOT " + juce::String ((int) slot.getValue() + 1);
}

void QLSlotDisplayComponent::increment()  { slot = (int) slot.getValue() + 1; }
void QLSlotDisplayComponent::decrement()  { slot = (int) slot.getValue() - 1; }

void QLSlotDisplayComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff89b944));
    g.fillRoundedRectangle (bounds, 10.0f);
    g.setColour (juce::Colour (0xff323030));
    g.setFont (font);
    g.drawText (getText(), bounds, juce::Justification::centred, true);
}

//==============================================================================
QLSlotChooserButton::QLSlotChooserButton (const juce::String& text) : juce::TextButton (text)
{
    setWantsKeyboardFocus (false);
}

//==============================================================================
QLSlotChooserComponent::QLSlotChooserComponent()
    : display (std::make_unique<QLSlotDisplayComponent>()),
      previous (std::make_unique<QLSlotChooserButton> ("<")),
      next (std::make_unique<QLSlotChooserButton> (">"))
{
    addAndMakeVisible (*previous);
    addAndMakeVisible (*display);
    addAndMakeVisible (*next);
    previous->addListener (this);
    next->addListener (this);
}

QLSlotChooserComponent::~QLSlotChooserComponent()
{
    previous->removeListener (this);
    next->removeListener (this);
}

void QLSlotChooserComponent::bindSlotValue (juce::Value& value)
{
    // The listener added in the constructor belongs to this Value object, so it stays attached
    // when the source changes.
    display->getSlotValue().referTo (value);
    display->repaint();
}

void QLSlotChooserComponent::buttonClicked (juce::Button* button)
{
    if (button == previous.get())
        display->decrement();
    else if (button == next.get())
        display->increment();
}

void QLSlotChooserComponent::resized()
{
    previous->setBounds (0, 0, 26, getHeight());
    // The buttons take 26 pixels each and the display keeps 30 clear on both sides: at width 200
    // it covers x 30 to 170 and ">" starts at 174, a 4-pixel gap.
    display->setBounds (getLocalBounds().withTrimmedLeft (30).withTrimmedRight (30).withWidth (juce::jmax (0, getWidth() - 60)));
    next->setBounds (getWidth() - 26, 0, 26, getHeight());
}
