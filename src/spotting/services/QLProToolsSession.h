#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

/**
    What the controller needs of Pro Tools: the session that is open in it (from its recent-files
    list) and a reader of a session file's audio attributes. Neither the recent-files list nor
    the session format is read on this platform yet: the finder gives no session and the reader
    fails with -1. Both are replaceable (tests, and the platform work that reads them).
*/
class QLProToolsSession
{
public:
    /** The session file that Pro Tools shows, when its recent-files list changed since the last
        call; an empty file otherwise. */
    static juce::File getProToolsRecentSession();
    static std::function<juce::File()> recentSessionFinder;

    /** A session file's audio attributes. */
    class Reader
    {
    public:
        virtual ~Reader() = default;
        /** 0 on success, a negative error code otherwise. */
        virtual int load (const juce::String& sessionPath)  { juce::ignoreUnused (sessionPath); return -1; }
        virtual int getSampleRate() const  { return 0; }
        virtual int getBitDepth() const  { return 0; }
        /** 3 for WAV audio files; other codes mean AIFF. */
        virtual int getAudioFileTypeCode() const  { return 0; }
    };

    static std::unique_ptr<Reader> makeReader();
    static std::function<std::unique_ptr<Reader>()> readerFactory;
};
