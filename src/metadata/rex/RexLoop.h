#pragma once

#include "QLJuce.h"
#include "platform/rex/RexLibrary.h"

/** One REX loop opened in the REX library: its information, creator texts and the library's
    handle (none when the file could not be opened). Made, queried and deleted under the REX
    lock. Owned by a QLRexReader or a RexAudioSource. */
class RexLoop
{
public:
    explicit RexLoop (const juce::File& file);
    ~RexLoop();

    bool isOpen() const noexcept  { return handle != nullptr; }

    /** The longest loop the program takes from a file: five minutes. The library hands on what the
        file claims, so lengths beyond it (and negative ones, rates outside 1 Hz to 768 kHz, a tempo
        of 0 or below) are taken for damage and read as 0 frames. */
    static constexpr double maxSeconds = 300.0;
    static constexpr double maxSampleRate = 768000.0;

    /** A length in library units as frames at the given rate (the loop's own rate by default);
        0 for a length that gives no frames or more than maxSeconds at that rate. */
    juce::int64 framesFor (juce::int64 length, double rate = 0.0) const;
    /** The same without the limit and unrounded; below 0 (or not finite) when the loop's tempo,
        the rate or the length gives no position. */
    double framePosition (juce::int64 length, double rate = 0.0) const;
    juce::int64 getLengthInFrames (double rate = 0.0) const  { return framesFor (info.loopLength, rate); }
    /** The five creator texts joined by blanks, trimmed. A text that is not UTF-8 reads as
        ISO-8859-1. */
    juce::String getCreatorText() const;

    qlrex::Info info;
    qlrex::Handle handle = nullptr;
    qlrex::CreatorInfo creator {};

private:
    JUCE_DECLARE_NON_COPYABLE (RexLoop)
};
