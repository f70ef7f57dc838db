/*
 * Fetches the font singleton before asking hasFace, because making it registers the faces; without
 * the face, the same height is used in the bold default sans.
 */
#include "scanning/background/ScanningFonts.h"

#include "sampler/pages/theme/QLSamplerFonts.h"
#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"

juce::Font scanningInterfaceFont (float height)
{
    // Making the singleton registers the faces it finds.
    const auto fonts = QLSamplerFonts::getInstance();

    if (QLFreeType::getInstance()->hasFace ("Barlow", "SemiBold"))
        return FTFont::makeFont ("Barlow", "SemiBold", height);

    return juce::Font (height, juce::Font::bold);
}
