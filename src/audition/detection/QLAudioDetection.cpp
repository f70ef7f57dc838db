/*
 * Finds quiet runs in a waveform overview and writes the stretches between them as region markers.
 * detectRegions turns seconds into overview points, then calls findSilence again and again, each
 * time from the end of the previous silence. A second pass writes the complement of the collected
 * silences, with the rolls applied. Positions travel between the steps as fractions of the first
 * channel's point count, and no state outlives a call.
 */
#include "audition/detection/QLAudioDetection.h"

#include <array>
#include <cmath>

namespace
{
    /** Whether a pair whose highest and lowest values lie `distance` apart counts as quiet.
        The distance is 0..255, so the decibel test is made once per distance rather than once
        per point; the comparison is the very one findSilence describes. */
    std::array<bool, 256> detectionQuietTable (float levelDecibels)
    {
        std::array<bool, 256> quiet {};
        // A distance of 128 gives a gain of 0.5, about -6.02 dB, so it is quiet at a level of -6
        // but not at -7. Distance 0 maps to -1000.
        for (int d = 0; d < 256; ++d)
            quiet[(size_t) d] = QLAudioDetection::gainToDecibels ((float) d / 256.0f) <= levelDecibels;
        return quiet;
    }

    // The bytes must become signed before the subtraction: 0x40 and 0xC0 are 64 and -64, a
    // distance of 128. The widest pair, 127 and -128, gives 255, the last index of the quiet
    // table.
    inline int detectionPairDistance (const juce::uint8* bytes, int point)
    {
        // Little-endian pair word: the low byte holds the highest, the high byte the lowest value.
        const auto highest = (int) (juce::int8) bytes[2 * point];
        const auto lowest = (int) (juce::int8) bytes[2 * point + 1];
        return std::abs (highest - lowest);
    }

    int detectionPointCount (const QLAudioDetection::Channels& channels)
    {
        if (channels.isEmpty() || channels.getFirst() == nullptr)
            return 0;
        return (int) (channels.getFirst()->getSize() / 2);
    }
}

float QLAudioDetection::gainToDecibels (float gain)
{
    return gain > 0.0f ? 20.0f * std::log10 (gain) : -1000.0f;
}

float QLAudioDetection::pointLevel (juce::uint16 pairWord)
{
    const auto highest = (int) (juce::int8) (pairWord & 0xff);
    const auto lowest = (int) (juce::int8) (pairWord >> 8);
    return (float) std::abs (highest - lowest) / 256.0f;
}

std::pair<float, float> QLAudioDetection::findSilence (const Channels& channels, int startPoint,
                                                      float levelDecibels, juce::uint16 minimumRun)
{
    const int n = detectionPointCount (channels);
    if (n == 0 || startPoint >= n)
        return { 0.0f, 0.0f };

    const auto quiet = detectionQuietTable (levelDecibels);
    const int first = juce::jmax (0, startPoint);
    // Once this is set, the same channel returns a result, at its next loud point or at the last
    // point, so a half-found silence never carries over to the next channel.
    bool found = false;
    float silenceStart = 0.0f;

    for (const auto& channel : channels)
    {
        if (channel == nullptr)
            continue;

        // Every channel is read with the first one's point count; a shorter block's missing
        // points count as sound rather than being read past its end.
        const auto* bytes = static_cast<const juce::uint8*> (channel->getData());
        const int available = (int) (channel->getSize() / 2);
        int count = 0, runStart = 0;

        for (int j = first; j < n; ++j)
        {
            const bool isQuiet = j < available && quiet[(size_t) detectionPairDistance (bytes, j)];

            if (! found)
            {
                if (isQuiet)
                {
                    if (count == 0)
                        runStart = j;
                    // The run must exceed the minimum. With minimumRun 3 and points 10 to 19 of
                    // 100 quiet, point 13 confirms the silence, but its start stays at point 10,
                    // giving 0.10.
                    if (++count > (int) minimumRun)
                    {
                        silenceStart = (float) runStart / (float) n;
                        found = true;
                    }
                }
                else
                {
                    count = 0;
                    runStart = 0;
                }
            }
            else if (! isQuiet)
            {
                // The end is the first loud point, so the same example returns (0.10, 0.20).
                return { silenceStart, (float) j / (float) n };
            }

            if (found && j == n - 1)
                return { silenceStart, 1.0f };
        }
    }

    return { 0.0f, 0.0f };
}

void QLAudioDetection::detectRegions (juce::ValueTree regions, const Channels& channels, float levelDecibels,
                                      float durationSeconds, double sampleRate, float preRollSeconds,
                                      float postRollSeconds, bool preMode, bool postMode)
{
    if (! regions.isValid() || channels.isEmpty())
    {
        jassertfalse;
        juce::Logger::writeToLog ("QLAudioDetection::detectRegions needs a valid tree and at least one channel ("
                                  + juce::String (__FILE__) + ":" + juce::String (__LINE__) + ")");
        return;
    }

    // Clearing comes before the search, so the return on too many silences leaves an empty result.
    regions.removeAllChildren (nullptr);

    const int n = detectionPointCount (channels);
    const double pointsPerSecond = sampleRate / (double) samplesPerPoint;
    double minimumRun = durationSeconds, pre = 0.0, post = 0.0;
    if (sampleRate > 0.0)
    {
        // At 44100 Hz there are about 86.13 points per second, so half a second becomes 43.07, cut
        // to 43 below; a silence then needs at least 44 points.
        minimumRun = durationSeconds * pointsPerSecond;
        // The rolls are subtracted from a region's start and added to its end, so a negative value
        // trims.
        pre = preRollSeconds * pointsPerSecond * (preMode ? -1.0 : 1.0);
        post = postRollSeconds * pointsPerSecond * (postMode ? -1.0 : 1.0);
    }
    if (n > 0)
    {
        pre /= (double) n;
        post /= (double) n;
    }
    const auto run = (juce::uint16) (int) minimumRun;

    juce::ValueTree silences ("silence");
    float position = 0.0f;
    for (;;)
    {
        // Each search begins again with the first channel, so successive silences can come from
        // different channels.
        const auto [s, e] = findSilence (channels, (int) ((float) n * position), levelDecibels, run);
        if (s == e)
            break;

        juce::ValueTree silence ("marker");
        silence.setProperty ("inpoint", (double) s, nullptr);
        silence.setProperty ("outpoint", (double) e, nullptr);
        silences.appendChild (silence, nullptr);
        if (silences.getNumChildren() > maxSilences)
            return;

        if (! (e > 0.0f && e < 1.0f))
            break;
        position = e;
    }

    const auto addRegion = [&regions] (double in, double out)
    {
        // Trimming can push the edges past each other: a span from 0.40 to 0.42 trimmed by 0.02 on
        // both sides would run from 0.42 to 0.40 and is dropped.
        if (in >= out)
            return;
        juce::ValueTree region ("marker");
        region.setProperty ("inpoint", in, nullptr);
        region.setProperty ("outpoint", out, nullptr);
        regions.appendChild (region, nullptr);
    };

    if (silences.getNumChildren() == 0)
    {
        addRegion (0.0, 1.0);
        return;
    }

    double a = 0.0;
    for (const auto& silence : silences)
    {
        const double s = silence.getProperty ("inpoint"), e = silence.getProperty ("outpoint");
        // Silences (0, 0.1) and (0.5, 0.6) with both rolls at 0.01 give the regions 0.09 to 0.51
        // and 0.59 to 1.0. The first silence starts at 0, so no region precedes it.
        if (a < s)
            addRegion (juce::jmax (0.0, a - pre), juce::jmin (1.0, s + post));
        a = e;
    }
    if (a < 1.0)
        addRegion (juce::jmax (0.0, a - pre), 1.0);
}
