/*
 * Finds the display for a point and returns a copy of its user area.
 */
#include "widgets/prefs/QLPrefDisplays.h"

juce::Rectangle<int> prefsUserAreaAt (juce::Point<int> point)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* display = displays.getDisplayForPoint (point))
        return display->userArea;
    return {};
}
