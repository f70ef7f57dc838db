#include "widgets/freetype/FTFont.h"

#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLFreeTypeFace.h"

#include FT_OUTLINE_H

namespace
{
    // FreeType's outline decomposition, written into a juce::Path in 26.6 units.
    int ftMoveTo (const FT_Vector* to, void* user)
    {
        auto& path = *static_cast<juce::Path*> (user);
        if (! path.isEmpty())
            path.closeSubPath();
        path.startNewSubPath ((float) to->x, (float) to->y);
        return 0;
    }

    int ftLineTo (const FT_Vector* to, void* user)
    {
        static_cast<juce::Path*> (user)->lineTo ((float) to->x, (float) to->y);
        return 0;
    }

    int ftConicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        static_cast<juce::Path*> (user)->quadraticTo ((float) control->x, (float) control->y, (float) to->x, (float) to->y);
        return 0;
    }

    int ftCubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        static_cast<juce::Path*> (user)->cubicTo ((float) c1->x, (float) c1->y, (float) c2->x, (float) c2->y,
                                                  (float) to->x, (float) to->y);
        return 0;
    }
}

FTFont::FTFont (const juce::String& family, const juce::String& style, int sizeInPixels)
    : size (sizeInPixels)
{
    face.reset (QLFreeType::getInstance()->createFace (family, style, sizeInPixels));
    if (face == nullptr)
        return;

    FT_Face ft = face->getFace();
    if (ft == nullptr)
    {
        face.reset();
        return;
    }

    const float boxHeight = (float) (ft->bbox.yMax - ft->bbox.yMin);
    const float ascent = boxHeight > 0 ? (float) ft->bbox.yMax / boxHeight : 0.8f;
    heightToPoints = ft->units_per_EM > 0 && boxHeight > 0 ? boxHeight / (float) ft->units_per_EM : 1.0f;
    setCharacteristics (juce::String::fromUTF8 (ft->family_name != nullptr ? ft->family_name : ""), ascent,
                        (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0, (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0, ' ');
    buildKerningTable();
}

FTFont::~FTFont() = default;

void FTFont::buildKerningTable()
{
    FT_Face ft = face->getFace();
    if (ft == nullptr)
        return;

    FT_UInt leftGlyph = 0;
    for (auto left = FT_Get_First_Char (ft, &leftGlyph); leftGlyph != 0; left = FT_Get_Next_Char (ft, left, &leftGlyph))
        ++numCharacters;

    if (! FT_HAS_KERNING (ft))
        return;

    // Every ordered pair of mapped characters: quadratic in the map, paid once per typeface.
    for (auto left = FT_Get_First_Char (ft, &leftGlyph); leftGlyph != 0; left = FT_Get_Next_Char (ft, left, &leftGlyph))
    {
        FT_UInt rightGlyph = 0;
        for (auto right = FT_Get_First_Char (ft, &rightGlyph); rightGlyph != 0; right = FT_Get_Next_Char (ft, right, &rightGlyph))
        {
            FT_Vector kerning {};
            if (FT_Get_Kerning (ft, leftGlyph, rightGlyph, FT_KERNING_DEFAULT, &kerning) != 0)
            {
                jassertfalse;
                break;
            }
            if (kerning.x != 0)
            {
                addKerningPair ((juce::juce_wchar) left, (juce::juce_wchar) right, (float) kerning.x / unitsPerHeight);
                ++kerningPairs;
            }
        }
    }
}

juce::Font FTFont::makeFont (const juce::String& family, const juce::String& style, float height)
{
    // At JUCE's default height the outlines show the face at its own pixel size.
    return juce::Font (juce::Typeface::Ptr (new FTFont (family, style, juce::roundToInt (height))));
}

float FTFont::getHeightToPointsFactor() const
{
    return heightToPoints;
}

bool FTFont::loadGlyphIfPossible (juce::juce_wchar character)
{
    if (face == nullptr)
        return false;
    const auto glyph = face->getGlyphIndex (character);
    FT_Face ft = glyph != 0 ? face->getFace() : nullptr;
    if (ft == nullptr || FT_Load_Glyph (ft, glyph, FT_LOAD_DEFAULT) != 0)
        return false;

    juce::Path outline;
    if (ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_Outline_Funcs funcs { ftMoveTo, ftLineTo, ftConicTo, ftCubicTo, 0, 0 };
        if (FT_Outline_Decompose (&ft->glyph->outline, &funcs, &outline) != 0)
        {
            jassertfalse;   // a contour that starts on, or has a lone, cubic control point
            return false;
        }
        if (! outline.isEmpty())
            outline.closeSubPath();
    }

    outline.applyTransform (juce::AffineTransform::scale (1.0f / unitsPerHeight, -1.0f / unitsPerHeight));
    addGlyph (character, outline, (float) ft->glyph->metrics.horiAdvance / unitsPerHeight);
    return true;
}

bool FTFont::getTextBounds (const juce::String& text, int& xMin, int& xMax, int& yMin, int& yMax)
{
    return face != nullptr && face->getTextBounds (text, xMin, xMax, yMin, yMax);
}

bool FTFont::drawText (juce::Graphics& g, int x, int y, int maxWidth, const juce::String& text, juce::Colour colour)
{
    if (face == nullptr)
        return false;
    face->drawText (g, x, y, maxWidth, text, colour);
    return true;
}
