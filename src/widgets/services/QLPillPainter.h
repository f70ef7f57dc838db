#pragma once

#include "QLJuce.h"

/** Draws the program's pill: a rounded rectangle inset by one pixel (corner 8) in pale blue
    (0xffdee7f9) with a one-pixel outline (0xffa3bcee) and the text centred in black. The plug-in
    list's items and the filter row's pills both look like this. */
void paintPill (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text, const juce::Font& font);
