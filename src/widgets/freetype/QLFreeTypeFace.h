#pragma once

#include "widgets/freetype/QLFreeTypeCacheManager.h"

/** One registered face at one pixel size (at 72 dpi), drawn glyph by glyph from FreeType's
    cached anti-aliased small bitmaps. Made by QLFreeTypeCacheManager::createFace and owned by
    whoever asked for it; used on the message thread. */
class QLFreeTypeFace
{
public:
    QLFreeTypeFace (QLFreeTypeCacheManager::Ptr manager, QLFreeTypeFontEntry* entry, int size, bool bold);

    /** Sets the size and measures the metrics; the previous size, or 0 when the size cannot be
        looked up. */
    int setSize (int size);
    int getSize() const noexcept  { return currentSize; }

    /** The FreeType face at this face's size; null (an assertion) when the lookup fails. */
    FT_Face getFace();

    /** The ink box of the text as one line, pen at (0, 0), y upwards. Always true; bounds that
        find no ink (or a failed size lookup) stay at INT_MAX / INT_MIN. */
    bool getTextBounds (const juce::String& text, int& xMin, int& xMax, int& yMin, int& yMax);

    /** Draws the text with the top-left corner of its ink box at (x, y), stopping before the
        glyph that would pass x + maxWidth. A line feed starts a new line lineHeight below,
        aligned with the first. */
    void drawText (juce::Graphics& g, int x, int y, int maxWidth, const juce::String& text, juce::Colour colour);

    /** The text rendered as drawText draws it, and the offset from (x, y) at which it is drawn;
        a null image when nothing would be drawn. */
    juce::Image renderText (int x, int maxWidth, const juce::String& text, juce::Colour colour, juce::Point<int>& offset);

    int getAscent() const noexcept      { return ascent; }
    int getDescent() const noexcept     { return descent; }
    int getLineAbove() const noexcept   { return lineAbove; }
    int getLineBelow() const noexcept   { return lineBelow; }
    int getLineHeight() const noexcept  { return lineHeight; }
    int getEmWidth() const noexcept     { return emWidth; }
    bool isBold() const noexcept        { return bold; }
    QLFreeTypeFontEntry* getEntry() const noexcept  { return faceId; }

    /** The glyph index of a character in the face's character map; 0 when unmapped. */
    FT_UInt getGlyphIndex (juce::juce_wchar character);

private:
    bool lookupSize();
    bool lookupSBit (FT_UInt glyph, FTC_SBit& sbit);

    QLFreeTypeFontEntry* faceId;
    int requestedSize = 0, currentSize = 0;
    QLFreeTypeCacheManager::Ptr manager;
    FTC_ScalerRec scaler {};
    int ascent = 0, descent = 0, lineAbove = 0, lineBelow = 0, lineHeight = 0, emWidth = 0;
    float renderScale = 1.0f;
    bool bold = false;

    JUCE_DECLARE_NON_COPYABLE (QLFreeTypeFace)
};
