#include "widgets/freetype/FTFont.h"

#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLFreeTypeFace.h"
#include "platform/text/QLUTF8Text.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <map>
#include <utility>
#include <vector>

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
    // JUCE's glyph cache knows a typeface only by its name, style and height, so this face at
    // another pixel size (whose outlines are smaller or larger at one height) or the same file
    // read by JUCE itself would draw each other's cached glyphs: the style names the size.
    const bool isBold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0, isItalic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const juce::String flagsStyle = isBold ? (isItalic ? "Bold Italic" : "Bold") : (isItalic ? "Italic" : "Regular");
    setCharacteristics (QLUTF8Text::toString (ft->family_name != nullptr ? ft->family_name : ""),
                        flagsStyle + " " + juce::String (sizeInPixels) + "px", ascent, ' ');
    buildKerningTable();
}

FTFont::~FTFont() = default;

namespace
{
    /** The glyph pairs a TrueType 'kern' table lists (format 0 subtables, which are all that
        FreeType's kerning reads), or false when the face has no such table. */
    bool kernTablePairs (FT_Face ft, std::vector<std::pair<FT_UInt, FT_UInt>>& pairs)
    {
        FT_ULong length = 0;
        if (! FT_IS_SFNT (ft) || FT_Load_Sfnt_Table (ft, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
            return false;
        std::vector<FT_Byte> table (length);
        if (FT_Load_Sfnt_Table (ft, TTAG_kern, 0, table.data(), &length) != 0)
            return false;

        const auto u16 = [&table] (size_t at) { return (unsigned) ((table[at] << 8) | table[at + 1]); };
        if (u16 (0) != 0)
            return false;   // not the version FreeType reads
        const unsigned subtables = u16 (2);
        size_t at = 4;
        for (unsigned t = 0; t < subtables && at + 6 <= length; ++t)
        {
            const unsigned subLength = u16 (at + 2);
            const unsigned format = u16 (at + 4) >> 8;
            if (format == 0 && at + 14 <= length)
            {
                const unsigned count = u16 (at + 6);
                size_t pair = at + 14;
                for (unsigned i = 0; i < count && pair + 6 <= length; ++i, pair += 6)
                    pairs.emplace_back (u16 (pair), u16 (pair + 2));
            }
            if (subLength < 6)
                break;
            at += subLength;
        }
        return true;
    }
}

void FTFont::buildKerningTable()
{
    FT_Face ft = face->getFace();
    if (ft == nullptr)
        return;

    // The characters of each glyph (several characters may share one).
    std::map<FT_UInt, std::vector<FT_ULong>> charactersOfGlyph;
    FT_UInt glyph = 0;
    for (auto code = FT_Get_First_Char (ft, &glyph); glyph != 0; code = FT_Get_Next_Char (ft, code, &glyph))
    {
        charactersOfGlyph[glyph].push_back (code);
        ++numCharacters;
    }

    if (! FT_HAS_KERNING (ft))
        return;

    const auto addPair = [this, ft] (FT_ULong left, FT_UInt leftGlyph, FT_ULong right, FT_UInt rightGlyph)
    {
        FT_Vector kerning {};
        if (FT_Get_Kerning (ft, leftGlyph, rightGlyph, FT_KERNING_DEFAULT, &kerning) != 0)
        {
            jassertfalse;
            return false;
        }
        if (kerning.x != 0)
        {
            addKerningPair ((juce::juce_wchar) left, (juce::juce_wchar) right, (float) kerning.x / unitsPerHeight);
            ++kerningPairs;
        }
        return true;
    };

    // Every ordered pair of mapped characters has its kerning added. Kerning can only be
    // non-zero for the glyph pairs the kern table lists, so those are all that is asked when
    // the table can be read; otherwise every pair of the map is (quadratic in the map).
    std::vector<std::pair<FT_UInt, FT_UInt>> listed;
    if (kernTablePairs (ft, listed))
    {
        for (const auto& [leftGlyph, rightGlyph] : listed)
        {
            const auto l = charactersOfGlyph.find (leftGlyph);
            const auto r = charactersOfGlyph.find (rightGlyph);
            if (l == charactersOfGlyph.end() || r == charactersOfGlyph.end())
                continue;
            for (auto left : l->second)
                for (auto right : r->second)
                    addPair (left, leftGlyph, right, rightGlyph);
        }
        return;
    }

    FT_UInt leftGlyph = 0;
    for (auto left = FT_Get_First_Char (ft, &leftGlyph); leftGlyph != 0; left = FT_Get_Next_Char (ft, left, &leftGlyph))
    {
        FT_UInt rightGlyph = 0;
        for (auto right = FT_Get_First_Char (ft, &rightGlyph); rightGlyph != 0; right = FT_Get_Next_Char (ft, right, &rightGlyph))
            if (! addPair (left, leftGlyph, right, rightGlyph))
                break;
    }
}

juce::Font FTFont::makeFont (const juce::String& family, const juce::String& style, float height)
{
    // The face at 14 pixels is what a font of JUCE's default height 14 shows at its own size;
    // at the height asked for, that font shows the face at that many pixels, and callers laying
    // text out by the font's height get the height they asked for.
    return juce::Font (juce::Typeface::Ptr (new FTFont (family, style, 14))).withHeight (height);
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
