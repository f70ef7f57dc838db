#include "widgets/prefs/QLPrefsFonts.h"

#include "widgets/freetype/FTFont.h"
#include "widgets/freetype/QLFreeType.h"

namespace
{
juce::Font prefsFace (const char* family, const char* style, float height)
{
    if (QLFreeType::getInstance()->hasFace (family, style))
        return FTFont::makeFont (family, style, height);
    return juce::Font (height, juce::Font::bold);
}
}

juce::Font QLPrefsFonts::helpFont (float height)
{
    return prefsFace ("Raleway", "Bold", height);
}

juce::Font QLPrefsFonts::rowFont (float height)
{
    return prefsFace ("Oswald", "DemiBold", height);
}
