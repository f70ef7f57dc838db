/*
 * Draws a rotary slider as a flat box of value text and hands out one shared instance; the
 * position and angles play no part in the picture.
 */
#include "sampler/pages/look/TextLookAndFeel.h"

#include "sampler/pages/theme/QLSamplerFonts.h"

TextLookAndFeel& TextLookAndFeel::getInstance()
{
    static TextLookAndFeel instance;
    return instance;
}

void TextLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                        juce::Slider& slider)
{
    g.setColour (juce::Colour (boxColour));
    // At width 60 the fill covers x + 5 to x + 55, while the outline follows the component's full
    // bounds.
    g.fillRect (x + 5, y, width - 10, height);
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (slider.getLocalBounds(), 1);

    g.setColour (juce::Colours::white);
    g.setFont (QLSamplerFonts::getInstance()->monoTypeface.withHeight (0.7f * (float) height));
    g.drawText (slider.getTextFromValue (slider.getValue()), x, y, width, height, juce::Justification::centred, false);
}
