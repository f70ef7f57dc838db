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

    /** The most a marker is read of: its text and the paths of the files the run's threads
        were reading take a few kilobytes. A larger file, or one that is not a regular file,
        reads as no marker (logged). */
    static constexpr juce::int64 maxMarkerBytes = 1024 * 1024;

    /** The marker's text up to its zero byte; empty when there is no marker. */
    static juce::String read();

    /** The paths written after the marker's zero byte: the files a run was reading when it ended. */
    static juce::StringArray readFilesBeingRead();

    static void remove();

    /** The marker of one run, kept open while the run lasts so that the files being read can be
        noted many times a second: each rewrite is one write in place, not a new file. A process
        killed at any moment still leaves the old content or the new one, never a part of one. */
    class Open
    {
    public:
        Open() = default;
        ~Open();

        /** As write (text): the marker is made anew; false when it cannot be made. */
        bool create (const juce::String& text);

        /** The content write (text, filesBeingRead) gives, written over the open marker (after
            the lines, empty lines may follow); a marker that is not open is made anew. */
        bool rewrite (const juce::String& text, const juce::StringArray& filesBeingRead);

        /** Lets go of the marker, which stays in place. */
        void close();

    private:
        int fd = -1;
        size_t length = 0;
        JUCE_DECLARE_NON_COPYABLE (Open)
    };
};
