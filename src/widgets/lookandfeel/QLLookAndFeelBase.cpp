#include "widgets/lookandfeel/QLLookAndFeelBase.h"

void QLLookAndFeelBase::setDefaultTypeface (juce::Typeface::Ptr typeface)
{
    defaultTypeface = std::move (typeface);
    // Fonts resolve their typeface once and cache it by name; without this, text already drawn
    // in "<Sans-Serif>" would keep the old face.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr QLLookAndFeelBase::getTypefaceForFont (const juce::Font& font)
{
    if (defaultTypeface != nullptr && font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return defaultTypeface;
    return juce::LookAndFeel::getTypefaceForFont (font);
}

juce::Colour QLLookAndFeelBase::shadeButtonColour (juce::Colour colour, bool hasKeyboardFocus, bool isMouseOver, bool isButtonDown)
{
    colour = colour.withMultipliedSaturation (hasKeyboardFocus ? 1.3f : 0.9f);
    if (isButtonDown)
        return colour.contrasting (0.2f);
    if (isMouseOver)
        return colour.contrasting (0.1f);
    return colour;
}

void QLLookAndFeelBase::drawButtonShape (juce::Graphics& g, const juce::Path& outline, juce::Colour baseColour,
                                         float height, float gradientEndY)
{
    const float alpha = baseColour.getFloatAlpha();
    const float brightness = baseColour.getBrightness();

    g.setGradientFill (juce::ColourGradient::vertical (baseColour.brighter (0.2f), 0.0f,
                                                       baseColour.darker (0.25f), gradientEndY));
    g.fillPath (outline);

    g.setColour (juce::Colours::white.withAlpha (0.4f * alpha * brightness * brightness));
    g.strokePath (outline, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (height - 1.6f) / height));

    g.setColour (juce::Colours::black.withAlpha (0.4f * alpha));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}
