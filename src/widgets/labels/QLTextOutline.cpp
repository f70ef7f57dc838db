#include "widgets/labels/QLTextOutline.h"

juce::Path textOutlinePath (juce::Typeface::Ptr typeface, const juce::String& text)
{
    juce::Path outline;
    if (typeface == nullptr)
        return outline;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface), text, 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, -box.getX(), -box.getY());
    glyphs.createPath (outline);
    return outline;
}
