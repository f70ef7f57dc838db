#pragma once

#include "QLJuce.h"

#include <vector>

/**
    Window positions kept across runs as rectangle preferences ("x y width height"): the main
    window's content, the controller's windows and the plug-in rack window save theirs when they
    close and restore them when they open. A window without a stored position is centred over
    the window it is opened from, and one that would lie partly off the displays now attached (a
    display was removed) is centred at most as large as they are; either way it lies whole on its
    display with the window manager's frame around it, and keeps its place across hiding and
    showing (QLDialogPlacement::placeClientAt).
*/
namespace QLWindowBounds
{
/** The attached displays: each one's whole area and its user area (without task bars). */
struct DisplayAreas
{
    struct Display
    {
        juce::Rectangle<int> totalArea, userArea;
    };

    juce::Rectangle<int> mainUserArea;
    std::vector<Display> displays;   // the main one included

    static DisplayAreas current();
};
}

/** Stores the component's bounds (its screen position for a desktop window, where it was left
    for a hidden one) under the name. */
void saveWindowBounds (const juce::Component& window, const juce::String& preferenceName);

/** Puts the window back where it was stored, centred when no position was stored, its title bar
    below the top of its display's user area, centred within the displays when it no longer fits
    on them, and made smaller where its display is too small for it. */
void restoreWindowBounds (juce::Component& window, const juce::String& preferenceName, int defaultWidth, int defaultHeight);
void restoreWindowBounds (juce::Component& window, const juce::String& preferenceName, int defaultWidth, int defaultHeight,
                          const QLWindowBounds::DisplayAreas& displays);
