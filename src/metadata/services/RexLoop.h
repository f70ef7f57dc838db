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

    /** A length in library units as frames at the given rate (the loop's own rate by default). */
    juce::int64 framesFor (juce::int64 length, double rate = 0.0) const;
    juce::int64 getLengthInFrames (double rate = 0.0) const  { return framesFor (info.loopLength, rate); }
    /** The five creator texts joined by blanks, trimmed. */
    juce::String getCreatorText() const;

    qlrex::Info info;
    qlrex::Handle handle = nullptr;
    qlrex::CreatorInfo creator {};

private:
    JUCE_DECLARE_NON_COPYABLE (RexLoop)
};
