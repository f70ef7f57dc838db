/*
 * Supplies the caption font from a font file that is loaded and registered once, at first need.
 */
#include "search/QLCaptionFont.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"

namespace
{
const char* const captionStandInPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// The registry keeps a pointer into the bytes, so they live for the whole run.
const juce::MemoryBlock& captionFontData()
{
    static const juce::MemoryBlock data = []
    {
        juce::MemoryBlock bytes;
        juce::File (captionStandInPath).loadFileAsData (bytes);
        return bytes;
    }();
    return data;
}
}

bool QLCaptionFont::registerFace()
{
    // The static runs the registration a single time and remembers failure too, so a font file
    // that appears later is not picked up until the next start.
    static const bool registered = []
    {
        const auto& data = captionFontData();
        // An unreadable file leaves the block empty, which is how a failed load is noticed.
        if (data.getSize() == 0)
            return false;
        return QLFreeType::getInstance()->addFontData (data.getData(), (int) data.getSize(), family, style);
    }();
    jassert (registered);
    return registered;
}

juce::Font QLCaptionFont::getFont (float height)
{
    // Without the face, captions fall back to the default bold font at the same height.
    if (! registerFace())
        return juce::Font (height, juce::Font::bold);
    return FTFont::makeFont (family, style, height);
}
