#pragma once

#include "QLJuce.h"

/** Draws one row of the playlist picker and the library weighting list: crimson when selected,
    dark slate otherwise, the text fitted in light grey-blue (up to three lines). */
void paintPickerRow (juce::Graphics& g, const juce::String& text, int width, int height, bool selected);
