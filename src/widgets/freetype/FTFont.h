#pragma once

#include "QLJuce.h"

#include <memory>

class QLFreeTypeFace;

/** A typeface of the program's own fonts (those registered with QLFreeType), usable wherever a
    juce::Font is: glyph outlines and advances come from the FreeType face as each character is
    first drawn, and the kerning pairs of the whole character map are read once at construction.
    Outlines are scaled so that a font of JUCE's default height 14 shows the face at its own
    pixel size. Held by counted reference like every juce::Typeface.

    A family that is not registered gives an empty typeface, which draws nothing. */
class FTFont : public juce::CustomTypeface
{
public:
    FTFont (const juce::String& family, const juce::String& style, int size);
    ~FTFont() override;

    /** A font of the height given over a typeface of the face, showing the face at that many
        pixels. */
    static juce::Font makeFont (const juce::String& family, const juce::String& style, float height);

    bool hasFace() const noexcept   { return face != nullptr; }
    int getSize() const noexcept    { return size; }
    int getNumKerningPairs() const noexcept  { return kerningPairs; }
    int getNumCharacters() const noexcept    { return numCharacters; }

    float getHeightToPointsFactor() const override;
    bool isHinted() const override  { return true; }
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

    /** Forwarded to the face; false and nothing drawn without one. */
    bool getTextBounds (const juce::String& text, int& xMin, int& xMax, int& yMin, int& yMax);
    bool drawText (juce::Graphics& g, int x, int y, int maxWidth, const juce::String& text, juce::Colour colour);

    /** One glyph outline unit: 26.6 fixed point at JUCE's default font height 14. */
    static constexpr float unitsPerHeight = 896.0f;

private:
    void buildKerningTable();

    std::unique_ptr<QLFreeTypeFace> face;
    int size = 0;
    int kerningPairs = 0;
    int numCharacters = 0;
    float heightToPoints = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (FTFont)
};
