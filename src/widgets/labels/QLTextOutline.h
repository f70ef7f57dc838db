#pragma once

#include "QLJuce.h"

/** The text as one line in a font of the typeface at JUCE's default height, moved so that the
    glyphs' bounding box (trailing blanks included) starts at (0, 0), as an outline to fill. */
juce::Path textOutlinePath (juce::Typeface::Ptr typeface, const juce::String& text);

/** The same outline under the name the free-type labels' callers know it by. */
inline juce::Path createTextPath (juce::Typeface::Ptr typeface, const juce::String& text)
{
    return textOutlinePath (std::move (typeface), text);
}
