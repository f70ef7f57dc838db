#pragma once

#include "QLJuce.h"

/*  The field names of the left filter panel, kept in v5Prefs: the list the last close left
    ("leftpanelSavedState", one "panel") and one list per screen set ("leftpanel", the panel at
    the screen set's index). A panel holds one "item" per name, with the name in "name". Each
    node is made, empty, at the end of v5Prefs the first time it is asked for, reading included.
    No undo. Message thread only. */

/** Replaces the saved list: the node then holds exactly one panel, empty for no names. */
void writeLeftPanelSavedState (const juce::StringArray& names);

/** The saved list, in the order written; empty when none was written. */
juce::StringArray readLeftPanelSavedState();

/** Stores the names as screen set `index` (0 or more), adding empty panels up to it and
    leaving the other screen sets' panels as they are. */
void writeLeftPanelState (int index, const juce::StringArray& names);

/** Screen set `index`'s names; empty for a negative index or one without a panel. */
juce::StringArray readLeftPanelNames (int index);

/** The earlier name of writeLeftPanelSavedState, kept for the content's shut-down. */
inline void storeLeftPanelSavedState (const juce::StringArray& names)  { writeLeftPanelSavedState (names); }
