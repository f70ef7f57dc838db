/*
 * Turns text into an ARGB image, glyph by glyph, from bitmaps held in the manager's caches. The
 * constructor prepares the scaler that size and bitmap lookups use as their key; setSize completes
 * it and measures the line metrics. drawText calls renderText, which has getTextBounds find the
 * ink box, sizes the image from it and copies the glyphs in. Bounds run upwards from the baseline
 * while image rows run downwards, and the returned offset reconciles the two.
 */
#include "widgets/freetype/QLFreeTypeFace.h"

#include <climits>
#include <cmath>

// The parameter m is moved from, so the body reads the member instead. That counted reference
// keeps the manager, and with it the entry, alive even after the registry is gone.
QLFreeTypeFace::QLFreeTypeFace (QLFreeTypeCacheManager::Ptr m, QLFreeTypeFontEntry* entry, int size, bool isBold)
    : faceId (entry), manager (std::move (m)), bold (isBold)
{
    scaler.face_id = entry;
    scaler.pixel = 0;   // character sizes at the manager's resolution
    scaler.x_res = manager->getXResolution();
    scaler.y_res = manager->getYResolution();
    setSize (size);
}

bool QLFreeTypeFace::lookupSize()
{
    FT_Size ftSize = nullptr;
    return manager->getManager() != nullptr && FTC_Manager_LookupSize (manager->getManager(), &scaler, &ftSize) == 0;
}

FT_Face QLFreeTypeFace::getFace()
{
    FT_Size ftSize = nullptr;
    if (manager->getManager() == nullptr || FTC_Manager_LookupSize (manager->getManager(), &scaler, &ftSize) != 0)
    {
        jassertfalse;
        return nullptr;
    }
    return ftSize->face;
}

FT_UInt QLFreeTypeFace::getGlyphIndex (juce::juce_wchar character)
{
    if (manager->getCMapCache() == nullptr)
        return 0;
    // The -1 asks for the charmap already active on the face, which requestFace selected.
    return FTC_CMapCache_Lookup (manager->getCMapCache(), faceId, -1, (FT_UInt32) character);
}

// The null last argument means no cache node is held, so the bitmap is only good until the next
// cache call. Callers finish reading it before they look up another glyph.
bool QLFreeTypeFace::lookupSBit (FT_UInt glyph, FTC_SBit& sbit)
{
    sbit = nullptr;
    return manager->getSBitCache() != nullptr
           && FTC_SBitCache_LookupScaler (manager->getSBitCache(), &scaler, 0, glyph, &sbit, nullptr) == 0
           && sbit != nullptr;
}

int QLFreeTypeFace::setSize (int size)
{
    const int previous = currentSize;
    requestedSize = currentSize = size;
    // Sizes are in 1/64 point: 9 becomes 576, which at 72 dpi is 9 pixels.
    scaler.width = scaler.height = (FT_UInt) (size * 64);
    if (! lookupSize())
        return 0;

    FTC_SBit sbit = nullptr;
    // 'M' supplies the ascent and em width, 'g' the descent, which is negative below the baseline.
    // A glyph that cannot be looked up leaves the earlier values in place.
    if (lookupSBit (getGlyphIndex ('M'), sbit))
    {
        ascent = sbit->top;
        emWidth = sbit->width;
    }
    if (lookupSBit (getGlyphIndex ('g'), sbit))
        descent = sbit->top - sbit->height;

    // With ascent 7 and descent -2 the shift gives -1, so lineAbove is 7 + 1 + 3 = 11, lineBelow
    // is 1 + 1 + 2 = 4 and lineHeight is 15.
    lineAbove = ascent - (descent >> 1) + 3;
    lineBelow = 1 - (descent >> 1) - descent;
    lineHeight = lineAbove + lineBelow;
    return previous;
}

bool QLFreeTypeFace::getTextBounds (const juce::String& text, int& xMin, int& xMax, int& yMin, int& yMax)
{
    xMin = yMin = INT_MAX;
    xMax = yMax = INT_MIN;
    if (! lookupSize())
        return true;

    int penX = 0, penY = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto glyph = getGlyphIndex (c);
        FTC_SBit sbit = nullptr;
        if (glyph == 0 || ! lookupSBit (glyph, sbit))
            continue;   // unmapped: the pen stays

        if (sbit->buffer != nullptr && sbit->width > 0 && sbit->height > 0)
        {
            // A glyph at pen (0, 0) with left 1, top 7, width 5 and height 9 spans x 1 to 6 and y
            // -2 to 7, the upper x being exclusive.
            const int left = penX + sbit->left;
            const int top = penY + sbit->top;
            xMin = juce::jmin (xMin, left);
            yMax = juce::jmax (yMax, top);
            xMax = juce::jmax (xMax, left + (int) sbit->width);
            yMin = juce::jmin (yMin, top - (int) sbit->height);
        }
        penX += sbit->xadvance;
        penY += sbit->yadvance;
    }
    return true;
}

juce::Image QLFreeTypeFace::renderText (int x, int maxWidth, const juce::String& text, juce::Colour colour, juce::Point<int>& offset)
{
    if (! lookupSize())
        return {};

    int xMin, xMax, yMin, yMax;
    getTextBounds (text, xMin, xMax, yMin, yMax);
    if (xMin > xMax || yMin > yMax)
        return {};   // nothing but blanks

    const int width = xMax - xMin, height = yMax - yMin;
    // The baseline sits at row `height`, so the ink reaches down to height - yMin; each line
    // feed adds a line below. The image holds all of it, and every write is clipped to it.
    const int lineFeeds = text.retainCharacters ("\n").length();
    // A box of x 1 to 6 and y -2 to 7 gives width 5 and height 9, so the image is 10 by 9 + 5 + 2
    // = 16 pixels; one line feed at lineHeight 15 makes it 31 high.
    juce::Image image (juce::Image::ARGB, width + 5, height + 5 + juce::jmax (0, -yMin) + lineFeeds * juce::jmax (0, lineHeight), true);
    {
        // The inner scope ends this pixel access before the image is returned.
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
        const int lineStartX = -xMin;
        int penX = lineStartX, penY = height;
        int lastPenX = -1;
        FT_UInt previous = 0;
        // Used only in the width test below: an emWidth of 18 reserves 2 pixels, while 6 gives 0,
        // raised to 1.
        const int boldAllowance = bold ? juce::jmax (1, emWidth / 6 - 1) : 0;
        FT_Face face = getFace();
        const bool kerning = face != nullptr && FT_HAS_KERNING (face);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c == (juce::juce_wchar) -1)
                break;
            if (c == '\n')
            {
                penY += lineHeight;
                penX = lastPenX = lineStartX;
                previous = 0;
            }

            const auto glyph = getGlyphIndex (c);
            FTC_SBit sbit = nullptr;
            if (glyph == 0 || ! lookupSBit (glyph, sbit))
                continue;
            if (sbit->buffer == nullptr)
            {
                penX += sbit->xadvance;
                penY += sbit->yadvance;
                continue;
            }
            if (penX + sbit->xadvance + boldAllowance > x + maxWidth)
                break;

            if (kerning && previous != 0)
            {
                FT_Vector delta {};
                // Kerning comes in 1/64 pixel and the division drops the fraction: -96 moves the
                // pen by -1.
                if (FT_Get_Kerning (face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                    penX += (int) (delta.x / 64);
            }

            for (int r = 0; r < sbit->height; ++r)
            {
                const int row = penY - sbit->top + r;
                if (row < 0 || row >= bits.height)
                    continue;
                const auto* coverage = sbit->buffer + r * sbit->pitch;
                for (int col = 0; col < sbit->width; ++col)
                {
                    const int v = coverage[col];
                    const int px = penX + sbit->left + col;
                    if (v == 0 || px < 0 || px >= bits.width)
                        continue;
                    // Gamma 0.5 makes small anti-aliased text read heavier; the pixel is
                    // replaced, not blended.
                    const float alpha = juce::jlimit (0.0f, 1.0f, std::sqrt ((float) v / 255.0f));
                    // A coverage of 64 becomes an alpha of about 0.5 instead of 0.25. withAlpha
                    // replaces the colour's own alpha.
                    bits.setPixelColour (px, row, colour.withAlpha (alpha));
                }
            }

            penX += sbit->xadvance;
            // Keeps the pen from ending up left of where the previous glyph left it, whatever the
            // kerning.
            penX = juce::jmax (penX, lastPenX);
            lastPenX = penX;
            previous = glyph;
        }
    }

    // With yMin -2 and yMax 7 the baseline is row 9 and the ink starts at row 9 - 7 = 2; the
    // offset of -2 puts that row back on y.
    offset = { 0, yMin };
    return image;
}

void QLFreeTypeFace::drawText (juce::Graphics& g, int x, int y, int maxWidth, const juce::String& text, juce::Colour colour)
{
    juce::Point<int> offset;
    const auto image = renderText (x, maxWidth, text, colour, offset);
    if (! image.isValid())
        return;
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / renderScale)
                                       .translated ((float) (x + offset.x), (float) (y + offset.y)), false);
}
