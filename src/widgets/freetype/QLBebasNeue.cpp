#include "widgets/freetype/QLBebasNeue.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"

juce::Font bebasNeueFont (float height)
{
    static const bool registered = []
    {
        static juce::MemoryBlock data;
        for (const char* path : { "/usr/share/fonts/truetype/bebas-neue/BebasNeue-Regular.ttf",
                                  "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf" })
            if (juce::File (path).loadFileAsData (data) && data.getSize() > 0)
                return QLFreeType::getInstance()->addFontData (data.getData(), (int) data.getSize(), "Bebas Neue", "Regular");
        return false;
    }();
    return registered ? FTFont::makeFont ("Bebas Neue", "Regular", height)
                      : juce::Font ("Bebas Neue", height, juce::Font::plain);
}
