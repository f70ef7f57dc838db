#pragma once

#include "QLJuce.h"

/** How a QLInterfaceButton looks: its icon paths and colours, its size, the inset of the icon
    inside it and where the icon sits (juce::Justification flags). A style whose toggled path is
    empty shows the normal path in the toggled state too. */
struct QLInterfaceButtonStyle
{
    juce::Path normalPath, toggledPath;
    juce::uint32 toggledOnColour = 0, fillColour = 0, outlineColour = 0;
    int width = 0, height = 0;
    int insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
    int placement = juce::Justification::centred;
};
