#pragma once

#include "QLJuce.h"

/** A typeface of the program's own fonts (those registered with QLFreeType), usable wherever a
    juce::Font is: the glyph outlines, advances and kerning are taken from the registered face
    as each character is first drawn. Held by counted reference like every juce::Typeface.

    A family that is not registered gives an empty typeface, which draws nothing. */
class FTFont : public juce::CustomTypeface
{
public:
    FTFont (const juce::String& family, const juce::String& style, int size);

    /** A font of this typeface at the given height. */
    static juce::Font makeFont (const juce::String& family, const juce::String& style, float height);

    bool hasFace() const noexcept   { return source != nullptr; }
    int getSize() const noexcept    { return size; }

    float getHeightToPointsFactor() const override;
    bool isHinted() const override  { return true; }
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    juce::Typeface::Ptr source;
    int size = 0;

    JUCE_DECLARE_NON_COPYABLE (FTFont)
};
