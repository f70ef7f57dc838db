#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/**
    Silence identification on a sound's waveform overview (not its audio, so it is instant on
    sounds of any length): finds runs of overview points at or below a level and turns the
    sound between them into regions. The overview is one memory block per channel of
    (highest, lowest) signed 8-bit pairs, each pair standing for 512 source samples.
    Stateless; any thread.
*/
class QLAudioDetection
{
public:
    using Channels = juce::Array<boost::shared_ptr<juce::MemoryBlock>>;

    /** The first silence (start, end fractions) at or after the point: a run of more than
        minimumRun points at or below the level, in the first channel that has one; (0, 0) when
        there is none. */
    static juce::Point<float> findSilence (const Channels& channels, int startPoint, float levelDb, int minimumRun);

    /** Replaces the tree's children by "marker" children (double "inpoint"/"outpoint" fractions)
        of the regions between silences. Roll values are seconds (the modes turn widening into
        trimming); with a sample rate of 0 the duration is taken as a point count and no roll
        is applied. More than 500 silences abandon the detection with no regions. */
    static void detectRegions (juce::ValueTree regions, const Channels& channels, int silenceLevelDb,
                               double silenceDuration, double sampleRate, double preRoll, double postRoll,
                               bool preMode, bool postMode);

    /** 20 log10 (x), or -1000 for 0. */
    static float gainToDecibels (float x);
};
