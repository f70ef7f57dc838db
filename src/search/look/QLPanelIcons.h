#pragma once

#include "QLJuce.h"

/** The "plus" icon of the side panels' add buttons (saved searches, playlists): the
    customisation's "plus" path, or a plain plus sign when the customisation has none, so that the
    button still shows what it does. */
juce::Path qlPanelPlusPath();
