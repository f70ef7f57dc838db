#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/**
    The path of the session that Pro Tools has open, or an empty text. Pro Tools offers no
    interface for it: the finder reads its recent-files list ("Zuletzt verwendete Dateien" when
    that file exists, else "Recent Files", in "Avid/Pro Tools" of the user's roaming
    application-data folder: NUL-ended UTF-8 paths) and the title of its edit window (a
    "DigiMDIWndClass" child of its main window "DigiAppWndClass", titled "Edit: " and the
    session's name), and gives the newest listed file of that name.

    Each change of the list is reported once: a list equal to the one the previous call read
    gives an empty text before any window is looked at. Message thread only.
*/
juce::String findOpenProToolsSession();

/** Forgets the list content the previous call read (tests start as a fresh run). */
void resetOpenProToolsSessionMemory();

/**
    What the controller needs of Pro Tools: the open session (findOpenProToolsSession) and a
    reader of a session file's audio attributes (the session file reader). Both are replaceable
    (tests).
*/
class QLProToolsSession
{
public:
    /** The open session's file, when the recent-files list changed since the last call; an
        empty file otherwise. */
    static juce::File getProToolsRecentSession();
    /** Replaces findOpenProToolsSession when set. */
    static std::function<juce::File()> recentSessionFinder;

    /** A session file's audio attributes. */
    class Reader
    {
    public:
        virtual ~Reader() = default;
        /** 0 on success, the session reader's negative codes otherwise. */
        virtual int load (const juce::String& sessionPath);
        virtual int getSampleRate() const  { return sampleRate; }
        virtual int getBitDepth() const  { return bitDepth; }
        /** 3 for WAV audio files; other codes mean AIFF. */
        virtual int getAudioFileTypeCode() const  { return fileTypeCode; }

    private:
        int sampleRate = 0, bitDepth = 0, fileTypeCode = 0;
    };

    static std::unique_ptr<Reader> makeReader();
    /** Replaces the session file reader when set. */
    static std::function<std::unique_ptr<Reader>()> readerFactory;
};
