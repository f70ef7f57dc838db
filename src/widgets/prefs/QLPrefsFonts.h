#pragma once

#include "QLJuce.h"

/*  The faces of the preference pages: Raleway Bold for help texts, Oswald DemiBold for row
    labels and titles. They are the program's own faces, registered with QLFreeType by the font
    set that start-up makes; where a face is not registered (a bare test, a missing font file)
    the default bold sans-serif font stands in. */
namespace QLPrefsFonts
{
juce::Font helpFont (float height = 13.0f);
juce::Font rowFont (float height = 14.0f);
}
