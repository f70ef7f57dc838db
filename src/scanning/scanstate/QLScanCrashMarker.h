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

    /** As write, followed after the zero byte by the paths of the files being read, one a line.
        The marker is replaced whole (a new file renamed over it), so that a process killed at any
        moment leaves the old marker or the new one, never a part of one. */
    static bool write (const juce::String& text, const juce::StringArray& filesBeingRead);

    /** The marker's text up to its zero byte; empty when there is no marker. */
    static juce::String read();

    /** The paths written after the marker's zero byte: the files a run was reading when it ended. */
    static juce::StringArray readFilesBeingRead();

    static void remove();
};
