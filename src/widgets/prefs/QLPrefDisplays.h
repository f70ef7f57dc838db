#pragma once

#include "QLJuce.h"

/** The user area (work area) of the display whose whole area holds the point, taken as a screen
    point as it is (the preferences window's tabs pass their own positions, which places them on
    the display of the screen origin); the display nearest to it when none holds it. An empty
    rectangle without displays. */
juce::Rectangle<int> prefsUserAreaAt (juce::Point<int> point);
