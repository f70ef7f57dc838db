#include "search/look/QLCaptionFont.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

bool QLCaptionFont::registerFace()
{
    // The registry lives while someone holds it (the application object does for the whole
    // run), so the face is looked up each time rather than remembered as registered.
    auto registry = QLFreeType::getInstance();
    if (registry->hasFace (family, style))
        return true;

    // The compiled-in stand-in, which the sampler's fonts register too.
    const auto data = QLEmbeddedFonts::get (QLEmbeddedFonts::oswaldDemiBold);
    const bool registered = registry->addFontData (data.bytes, data.size, family, style);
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
