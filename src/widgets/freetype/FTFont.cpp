#include "widgets/freetype/FTFont.h"

#include "widgets/freetype/QLFreeType.h"

FTFont::FTFont (const juce::String& family, const juce::String& style, int sizeInPixels)
    : size (sizeInPixels)
{
    source = QLFreeType::getInstance()->findTypeface (family, style);
    jassert (source != nullptr);   // the font was never registered

    if (source != nullptr)
    {
        setCharacteristics (source->getName(), source->getStyle(), source->getAscent(), 0);
        // Printable ASCII up front: the kerning pairs between these are copied with them.
        addGlyphsFromOtherTypeface (*source, 32, 95);
    }
}

juce::Font FTFont::makeFont (const juce::String& family, const juce::String& style, float height)
{
    return juce::Font (juce::Typeface::Ptr (new FTFont (family, style, juce::roundToInt (height))))
               .withHeight (height);
}

float FTFont::getHeightToPointsFactor() const
{
    return source != nullptr ? source->getHeightToPointsFactor() : 1.0f;
}

bool FTFont::loadGlyphIfPossible (juce::juce_wchar character)
{
    if (source == nullptr)
        return false;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    source->getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    if (glyphs.isEmpty())
        return false;

    juce::Path outline;
    source->getOutlineForGlyph (glyphs.getFirst(), outline);
    addGlyph (character, outline, offsets.size() > 1 ? offsets[1] - offsets[0] : 0.0f);
    return true;
}
