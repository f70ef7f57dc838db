#pragma once

#include "QLJuce.h"

/*  The caption face of the search views (the facet panel's title, the saved-search band):
    "Oswald" in its "DemiBold" style. Debian ships no Oswald, so the compiled-in stand-in of
    QLEmbeddedFonts (DejaVu Sans Condensed Bold renamed) is registered under that family and
    style; callers only ever ask for the program's names. */
namespace QLCaptionFont
{
constexpr const char* family = "Oswald";
constexpr const char* style = "DemiBold";

/** Registers the face with QLFreeType once; false when the font file is missing or no font. */
bool registerFace();

/** The caption font at a height (12 in both views), registering the face first. */
juce::Font getFont (float height = 12.0f);
}
