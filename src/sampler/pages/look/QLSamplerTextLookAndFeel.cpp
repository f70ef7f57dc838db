/*
 * Draws sliders as boxed value text, along with flat toggle buttons and tick boxes. drawValueText
 * does the slider work and needs no instance, so another look can call it with its own text colour
 * and no box.
 */
#include "sampler/pages/look/QLSamplerTextLookAndFeel.h"

#include "sampler/pages/theme/QLSamplerFonts.h"

QLSamplerTextLookAndFeel& QLSamplerTextLookAndFeel::getInstance()
{
    static QLSamplerTextLookAndFeel instance;
    return instance;
}

QLSamplerTextLookAndFeel::QLSamplerTextLookAndFeel()
{
    // Sliders using this look find these colours through findColour unless they set their own,
    // which is why a slider can be drawn with ComboBox and Label ids.
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff476066));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff888888));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff989898));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffbbbbbb));
    setColour (juce::Label::textColourId, juce::Colour (0xffd3d1d1));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff181818));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffaaaaaa));
}

QLSamplerTextLookAndFeel::~QLSamplerTextLookAndFeel() = default;

void QLSamplerTextLookAndFeel::drawValueText (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider,
                                              bool withBox, juce::Colour textColour)
{
    // Leaves one pixel on each side, which the outer half of the 2 pixel outline fills.
    const float w = (float) juce::jmax (0, width - 2), h = (float) juce::jmax (0, height - 2);
    // Too low for readable text: a height of 6 leaves 4 and draws nothing.
    if (h <= 4.0f)
        return;

    const float alpha = slider.isEnabled() ? 1.0f : 0.4f;
    const juce::Rectangle<float> box ((float) x + 1.0f, (float) y + 1.0f, w, h);
    if (withBox)
    {
        g.setColour (slider.findColour (juce::ComboBox::backgroundColourId).withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (box, h / 4.0f);
        g.setColour (slider.findColour (juce::ComboBox::outlineColourId).withMultipliedAlpha (alpha));
        g.drawRoundedRectangle (box, h / 4.0f, 2.0f);
    }
    g.setColour (textColour.withMultipliedAlpha (alpha));
    // The text scales with the box: a height of 22 leaves 20 and gives 14 points.
    g.setFont (QLSamplerFonts::getInstance()->ralewayBold.withPointHeight (0.7f * h));
    // Uses the slider's own formatting, so any suffix or custom text function applies.
    g.drawFittedText (slider.getTextFromValue (slider.getValue()), box.toNearestInt(), juce::Justification::centred, 1);
}

void QLSamplerTextLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                                 juce::Slider& slider)
{
    drawValueText (g, x, y, width, height, slider, true, slider.findColour (juce::Label::textColourId));
}

void QLSamplerTextLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds();
    g.setColour (juce::Colour (button.getToggleState() ? 0xffffc400 : 0xff313131));
    g.fillRect (bounds);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (QLSamplerFonts::getInstance()->monoTypeface.withPointHeight (0.7f * (float) button.getHeight()));
    g.drawText (button.getButtonText(), bounds, juce::Justification::centred, true);
    g.setColour (juce::Colour (0xff565656));
    g.drawRect (bounds, 1);
    // Drawn last, as a faint tint over text and frame; pressed wins over highlighted.
    if (down)
        g.setColour (juce::Colour (0x11000000)), g.fillRect (bounds);
    else if (highlighted)
        g.setColour (juce::Colour (0x11ffffff)), g.fillRect (bounds);
}

void QLSamplerTextLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                            bool ticked, bool, bool, bool)
{
    g.setColour (juce::Colour (0xffbbbbbb));
    g.drawRect (x + 1.5f, y + 1.5f, w - 3.0f, h - 3.0f, 1.5f);
    if (ticked)
    {
        g.setColour (juce::Colour (0xffffd740));
        // In a box 18 wide the frame's inner edge is at 3 and the fill runs from 4.5 to 13.5,
        // leaving a gap of 1.5 all round.
        g.fillRect (x + 4.5f, y + 4.5f, w - 9.0f, h - 9.0f);
    }
}
