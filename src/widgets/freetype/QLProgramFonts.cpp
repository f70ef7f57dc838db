/*
 * Supplies the bytes of the program's own fonts and registers them under fixed names. Each data
 * function fills a static block on its first call, and the register functions pass that block's
 * address to the registry, which keeps it. The heading font bypasses the registry and is a JUCE
 * typeface made straight from embedded data.
 */
#include "widgets/freetype/QLProgramFonts.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

// The array's length is unknown here, so sizeof cannot be used and the size comes as a separate
// variable.
extern const unsigned char qlHeadingFontData[];
extern const unsigned int qlHeadingFontDataSize;

namespace
{
const char* const oneSlotStandInPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

juce::MemoryBlock loadProgramFont (const char* path)
{
    juce::MemoryBlock bytes;
    juce::File (path).loadFileAsData (bytes);
    return bytes;
}

bool registerProgramFont (const juce::MemoryBlock& data, const char* family, const char* style)
{
    if (data.getSize() == 0)
        return false;
    // This reference is temporary: unless something else already holds the registry, it is
    // destroyed after the call and the registration goes with it.
    return QLFreeType::getInstance()->addFontData (data.getData(), (int) data.getSize(), family, style);
}
}

const juce::MemoryBlock& QLProgramFonts::oneSlotFontData()
{
    // An empty block from a failed load is kept too, so registerOneSlot then returns false for the
    // rest of the run.
    static const juce::MemoryBlock data = loadProgramFont (oneSlotStandInPath);
    return data;
}

bool QLProgramFonts::registerOneSlot()
{
    return registerProgramFont (oneSlotFontData(), oneSlotFamily, oneSlotStyle);
}

const juce::MemoryBlock& QLProgramFonts::tinyFontData()
{
    // The compiled-in stand-in, the same bytes every user of the face registers.
    static const juce::MemoryBlock data = []
    {
        const auto face = QLEmbeddedFonts::get (QLEmbeddedFonts::volterGoldfish);
        return juce::MemoryBlock (face.bytes, (size_t) face.size);
    }();
    return data;
}

bool QLProgramFonts::registerTinyFont()
{
    return registerProgramFont (tinyFontData(), tinyFamily, tinyStyle);
}

juce::Path QLProgramFonts::tinyTextOutline (const juce::String& text, float x, float y)
{
    auto font = FTFont::makeFont (tinyFamily, tinyStyle, 9.0f);
    // The cast also gives null for a typeface of another class, which leads to the same fallback.
    if (auto* face = dynamic_cast<FTFont*> (font.getTypefacePtr().get()); face == nullptr || ! face->hasFace())
    {
        jassertfalse;   // the face is not registered: the default font stands in
        font = juce::Font (9.0f);
    }
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, y);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline;
}

juce::Font QLProgramFonts::headingFont (float height)
{
    // Made once: the typeface keeps its own copy of the data.
    static const juce::Typeface::Ptr typeface
        = juce::Typeface::createSystemTypefaceFor (qlHeadingFontData, (size_t) qlHeadingFontDataSize);
    return juce::Font (typeface).withHeight (height);
}
