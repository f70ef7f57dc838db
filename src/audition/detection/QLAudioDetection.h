#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

#include <utility>

/**
    Silence identification over a sound's waveform overview (not its audio, so it costs the same
    for a sound of any length): finds runs of points at or below a level and writes the spans of
    sound between them as "marker" children with "inpoint" and "outpoint" fractions, widened or
    trimmed by a pre- and post-roll. The controller runs it with the identify-silence preferences
    and hands it the sound's "ident" tree, which the identified-audio display shows.

    Each channel is one block of (highest, lowest) signed 8-bit pairs, each pair standing for 512
    source samples. Stateless; safe on any thread as long as the caller owns the tree it fills.
*/
class QLAudioDetection
{
public:
    using Channel = boost::shared_ptr<juce::MemoryBlock>;
    using Channels = juce::Array<Channel>;

    /** The source samples one overview pair stands for. */
    static constexpr int samplesPerPoint = 512;
    /** More silences than this abandon the detection with an empty result. */
    static constexpr int maxSilences = 500;

    /** 20 log10 (gain), or -1000 for 0. */
    static float gainToDecibels (float gain);

    /** The level of one pair word (low byte the highest, high byte the lowest value). */
    static float pointLevel (juce::uint16 pairWord);

    /** The first silence at or after `startPoint`: a run of more than `minimumRun` points at or
        below `levelDecibels`, as (start, end) fractions of the overview; the first channel that
        holds one decides. (0, 0) when there is none or there are no channels. */
    static std::pair<float, float> findSilence (const Channels& channels, int startPoint,
                                                float levelDecibels, juce::uint16 minimumRun);

    /** Replaces the children of `regions` by the spans between silences. `durationSeconds` is
        the shortest silence; with a sample rate of 0 it is taken as a point count and no roll is
        applied. A mode switch turns its roll from a widening into a trim. An invalid tree or no
        channels is a programming error: nothing is written. */
    static void detectRegions (juce::ValueTree regions, const Channels& channels, float levelDecibels,
                               float durationSeconds, double sampleRate, float preRollSeconds,
                               float postRollSeconds, bool preMode, bool postMode);
};
