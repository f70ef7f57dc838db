#pragma once

#include "QLJuce.h"

/** The program's pill colours: pale blue fill, blue outline, black text. */
namespace QLPillColours
{
constexpr juce::uint32 fill = 0xffdee7f9, outline = 0xffa3bcee, text = 0xff000000;
}

/** Draws the pill's shape: a rounded rectangle inset by one pixel (corner 8), filled and
    outlined one pixel wide. The filter row's pills and the plug-in list's items both draw it. */
void paintPillShape (juce::Graphics& g, juce::Rectangle<int> bounds,
                     juce::Colour fill = juce::Colour (QLPillColours::fill),
                     juce::Colour outline = juce::Colour (QLPillColours::outline));

/** The whole pill in the program's colours with the text centred in black. */
void paintPill (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text, const juce::Font& font);
