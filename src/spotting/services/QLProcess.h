#pragma once

#include "QLJuce.h"

/**
    The running applications as the spotting connectors see them. Knowing which DAWs run comes
    with the connectors; until then the map is empty. The top-level windows are this program's
    own (the only ones the window system lets a portable program list). Message thread only.
*/
class QLProcess
{
public:
    /** The running DAWs by name (process id as the value); empty until the connectors come. */
    static juce::StringPairArray buildRunningDAWMap();
    /** Replaces what the connectors found (the program's own finder, or a test). Any thread. */
    static void setRunningDAWMap (const juce::StringPairArray& dawsByName);
    /** Writes "vvvvvvvvvvvvvvvvvvvvvvv", one line per top-level window (its name and bounds)
        and "^^^^^^^^^^^^^^^^^^^^^^" to the log. */
    static void logTopLevelWindows();

    /** The DAW names the transfer preferences may hold ("daw"), "    No DAW    " first. */
    static const juce::StringArray& getKnownDAWNames();
    /** Replaces a choice that is not a known DAW name by the first known name. */
    static void validateDAWChoice (juce::Value& choice);
};
