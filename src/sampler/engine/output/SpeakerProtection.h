#pragma once

#include "QLJuce.h"

/**
    A level guard for the loudspeakers: once 500 blocks (since the last reset, not necessarily in a
    row) have had a channel-0 RMS above 15, every block is cleared until more than 100 blocks in a
    row have stayed at or below 0.0001 RMS. The countdown then stays at 101, so engaging again
    takes 101 loud blocks.

    Runs on the rendering thread only (the audition chain's final stage and the sampler's wrapper
    processor); it allocates nothing and takes no lock, apart from the logger on the two
    transitions.
*/
class SpeakerProtection
{
public:
    static constexpr int loudBlocks = 500;
    static constexpr float loudLevel = 15.0f;
    static constexpr float quietLevel = 0.0001f;
    static constexpr int quietBlocks = 100;

    /** Not engaged, countdown 500; the owner calls it whenever it is prepared for playback. */
    void reset() noexcept;

    /** Measures the block and clears it while protection is engaged. */
    void process (juce::AudioBuffer<float>& buffer);

    bool engaged = false;
    int countdown = loudBlocks;
};
