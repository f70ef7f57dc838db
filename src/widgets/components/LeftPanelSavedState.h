#pragma once

#include "QLJuce.h"

/*  The fields of the left filter list's facet panels as the last close left them: v5Prefs child
    "leftpanelSavedState" holding one "panel" whose "item" children carry a "name". */

/** The "name" of every item of the first panel, in order; empty when there is none. */
juce::StringArray readLeftPanelSavedState();

/** Replaces the saved state by one panel with one item per name. */
void storeLeftPanelSavedState (const juce::StringArray& names);
