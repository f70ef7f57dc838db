#pragma once

#include "QLJuce.h"

/** Where the marker of a running import ("qlscanner") lives, for the scanner dialogs that write it
    and the application controller that looks for it when a database opens.

    The marker is per user: in $XDG_RUNTIME_DIR when that is a folder of the user's, else in the
    support folder, never in the shared temporary folder where another user could plant a link
    under the same name. */
class QLScanCrashMarker
{
public:
    static juce::File markerFile();

    /** Replaces the marker by a new file holding the text (UTF-8) and one zero byte. The file is
        created exclusively, without following a link, readable by the user alone; false when it
        cannot be made. */
    static bool write (const juce::String& text);

    /** The marker's text up to its zero byte; empty when there is no marker. */
    static juce::String read();

    static void remove();
};
