#pragma once

#include "platform/displays/QLDisplays.h"

#include "QLJuce.h"

/**
    Where the main window goes: the stored position and size fitted onto the displays. The
    position picks the display (the one holding it, else the nearest), the size is kept between
    the window's least size and that display's user area, and the position is pulled into the
    user area, so a window stored on a display that has gone comes back on screen. A value type
    that MainWindow computes once at construction.
*/
struct MainWindowPlacement
{
    static constexpr int minimumWidth = 700, minimumHeight = 400;
    static constexpr int defaultWidth = 1500, defaultHeight = 1000;

    juce::Rectangle<int> bounds;
    /** The bounding box of every display's user area: the largest size the window may take. */
    int maximumWidth = 0, maximumHeight = 0;

    /** The placement of a window stored at (x, y) with that size on these displays. */
    static MainWindowPlacement compute (const std::vector<QLDisplayArea>& displays, juce::Point<int> storedPosition,
                                        int storedWidth, int storedHeight);
};
