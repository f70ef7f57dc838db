#include "widgets/freetype/QLBebasNeue.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLEmbeddedFonts.h"
#include "widgets/freetype/QLFreeType.h"

juce::Font bebasNeueFont (float height)
{
    // The compiled-in face, the same bytes every user of Bebas Neue registers.
    static const bool registered = QLEmbeddedFonts::registerFace (QLEmbeddedFonts::bebasNeue);
    return registered ? FTFont::makeFont ("Bebas Neue", "Regular", height)
                      : juce::Font ("Bebas Neue", height, juce::Font::plain);
}
