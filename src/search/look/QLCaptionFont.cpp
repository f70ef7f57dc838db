#include "search/look/QLCaptionFont.h"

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
    // The registry lives while someone holds it (the application object does for the whole
    // run), so the face is looked up each time rather than remembered as registered.
    auto registry = QLFreeType::getInstance();
    if (registry->hasFace (family, style))
        return true;

    const auto& data = captionFontData();
    const bool registered = data.getSize() > 0
                            && registry->addFontData (data.getData(), (int) data.getSize(), family, style);
    jassert (registered);
    return registered;
}

juce::Font QLCaptionFont::getFont (float height)
{
    auto registry = QLFreeType::getInstance();
    if (! registerFace())
        return juce::Font (height, juce::Font::bold);
    return FTFont::makeFont (family, style, height);
}
