/*
 * Paints a rotary slider as a flat labelled box instead of a dial. drawRotarySlider reads the
 * slider's value, choiceOf sorts it into one of three choices, and wordOf and textColourOf supply
 * what is written. The icon is scaled once at construction and only moved into place when
 * painting.
 */
#include "sampler/pages/midi/SamplerMidiLookAndFeel.h"

#include "app/branding/QLCustomization.h"
#include "sampler/pages/theme/QLSamplerFonts.h"

SamplerMidiLookAndFeel::SamplerMidiLookAndFeel()
    : midiIcon (QLCustomization::getInstance()->getPath ("midi"))
{
    // An empty path has no bounds to scale from.
    if (! midiIcon.isEmpty())
        midiIcon.applyTransform (midiIcon.getTransformToScaleToFit (0.0f, 0.0f, 10.0f, 10.0f, true));
}

SamplerMidiLookAndFeel::~SamplerMidiLookAndFeel() = default;

SamplerMidiLookAndFeel::Choice SamplerMidiLookAndFeel::choiceOf (double s) noexcept
{
    // The limits lie between the stored values 0, 0.5 and 1 with room for rounding and for turned
    // values: 0.05 is omni, 0.1 and 0.6 are still main, 0.7 is second.
    if (s < 0.1)
        return Choice::omni;
    if (s > 0.6)
        return Choice::second;
    return Choice::main;
}

juce::String SamplerMidiLookAndFeel::wordOf (Choice choice) noexcept
{
    switch (choice)
    {
        case Choice::omni:   return "OMNI";
        case Choice::main:   return "MAIN";
        case Choice::second: return "SECOND";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

juce::Colour SamplerMidiLookAndFeel::textColourOf (Choice choice) noexcept
{
    switch (choice)
    {
        case Choice::omni:   return juce::Colour (0xffd7d7d7);
        case Choice::main:   return juce::Colour (0xffd3d729);
        case Choice::second: return juce::Colour (0xff8ae034);
    }
    return {};
}

// The unnamed arguments are the dial's position and angles, which a box does not need.
void SamplerMidiLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                               juce::Slider& slider)
{
    // One pixel is left on each side because the 2 pixel outline is centred on the box's edge. A
    // height of 6 leaves 4 and draws nothing; 7 is the first that draws.
    const float w = (float) juce::jmax (0, width - 2), h = (float) juce::jmax (0, height - 2);
    if (h <= 4.0f)
        return;

    const juce::Rectangle<float> box ((float) x + 1.0f, (float) y + 1.0f, w, h);
    const auto choice = choiceOf (slider.getValue());
    juce::Colour text;
    if (slider.isEnabled())
    {
        g.setColour (juce::Colour (0xff4e4d53));
        g.fillRoundedRectangle (box, h * 0.25f);
        g.setColour (juce::Colour (0xff312d32));
        g.drawRoundedRectangle (box, h * 0.25f, 2.0f);
        g.setColour (juce::Colour (0xffb5b5b5));
        g.fillPath (midiIcon, juce::AffineTransform::translation (3.0f, 3.0f));
        text = textColourOf (choice);
    }
    else
    {
        g.setColour (juce::Colour (0xff476066));
        g.fillRoundedRectangle (box, h * 0.25f);
        g.setColour (slider.findColour (juce::ComboBox::outlineColourId).withMultipliedAlpha (0.4f));
        g.drawRoundedRectangle (box, h * 0.25f, 2.0f);
        // A disabled slider gets no icon, and its word is faded in the slider's own label colour
        // rather than the choice's.
        text = slider.findColour (juce::Label::textColourId).withMultipliedAlpha (0.4f);
    }

    g.setColour (text);
    g.setFont (QLSamplerFonts::getInstance()->ralewayBold.withHeight ((float) height * 0.7f));
    // The text ends at the box's right edge: at width 60 the box is 58 wide and the text runs from
    // x + 11 to x + 59.
    g.drawText (wordOf (choice), juce::Rectangle<float> ((float) x + 11.0f, (float) y + 1.0f, juce::jmax (0.0f, w - 10.0f), h),
                juce::Justification::centred, true);
}
