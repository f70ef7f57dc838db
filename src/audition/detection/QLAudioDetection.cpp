#include "audition/detection/QLAudioDetection.h"

namespace
{
float audioDetectionPointDb (const juce::MemoryBlock& block, int point)
{
    const auto* bytes = static_cast<const juce::int8*> (block.getData());
    const auto highest = (float) bytes[point * 2];
    const auto lowest = (float) bytes[point * 2 + 1];
    return QLAudioDetection::gainToDecibels (std::abs (highest - lowest) / 256.0f);
}
}

float QLAudioDetection::gainToDecibels (float x)
{
    return x == 0.0f ? -1000.0f : 20.0f * std::log10 (x);
}

juce::Point<float> QLAudioDetection::findSilence (const Channels& channels, int startPoint, float levelDb, int minimumRun)
{
    if (channels.isEmpty() || channels.getFirst() == nullptr)
        return {};

    const int n = (int) (channels.getFirst()->getSize() / 2);
    if (startPoint >= n)
        return {};

    bool found = false;
    float silenceStart = 0.0f;

    for (auto& channel : channels)
    {
        if (channel == nullptr || (int) (channel->getSize() / 2) < n)
            continue;

        int count = 0, runStart = 0;
        for (int j = startPoint; j < n; ++j)
        {
            const bool quiet = audioDetectionPointDb (*channel, j) <= levelDb;

            if (! found)
            {
                if (quiet)
                {
                    if (count == 0)
                        runStart = j;
                    ++count;
                }
                else
                {
                    count = 0;
                    runStart = 0;
                }

                if (count > minimumRun)
                {
                    silenceStart = (float) runStart / (float) n;
                    found = true;
                }
            }
            else if (! quiet)
            {
                return { silenceStart, (float) j / (float) n };
            }

            if (found && j == n - 1)
                return { silenceStart, 1.0f };
        }
    }

    return {};
}

void QLAudioDetection::detectRegions (juce::ValueTree regions, const Channels& channels, int silenceLevelDb,
                                      double silenceDuration, double sampleRate, double preRoll, double postRoll,
                                      bool preMode, bool postMode)
{
    jassert (regions.isValid());
    jassert (! channels.isEmpty());

    if (! regions.isValid())
        return;

    regions.removeAllChildren (nullptr);

    if (channels.isEmpty() || channels.getFirst() == nullptr)
        return;

    const int n = (int) (channels.getFirst()->getSize() / 2);
    if (n <= 0)
        return;

    double minimumRun = silenceDuration, pre = 0.0, post = 0.0;
    if (sampleRate > 0.0)
    {
        const auto pointsPerSecond = sampleRate / 512.0;
        minimumRun = silenceDuration * pointsPerSecond;
        pre = preRoll * pointsPerSecond * (preMode ? -1.0 : 1.0);
        post = postRoll * pointsPerSecond * (postMode ? -1.0 : 1.0);
    }
    pre /= n;
    post /= n;
    const auto run = (int) (juce::int16) (int) minimumRun;

    juce::Array<juce::Point<float>> silences;
    float position = 0.0f;
    for (;;)
    {
        const auto silence = findSilence (channels, (int) ((float) n * position), (float) silenceLevelDb, run);
        if (silence.x == silence.y)
            break;

        silences.add (silence);
        if (silences.size() > 500)
            return;

        if (silence.y > 0.0f && silence.y < 1.0f)
            position = silence.y;
        else
            break;
    }

    auto addRegion = [&regions] (double in, double out)
    {
        if (in < out)
        {
            juce::ValueTree marker ("marker");
            marker.setProperty ("inpoint", in, nullptr);
            marker.setProperty ("outpoint", out, nullptr);
            regions.appendChild (marker, nullptr);
        }
    };

    if (silences.isEmpty())
    {
        addRegion (0.0, 1.0);
        return;
    }

    double a = 0.0;
    for (auto& silence : silences)
    {
        if (a < silence.x)
            addRegion (juce::jmax (0.0, a - pre), juce::jmin (1.0, (double) silence.x + post));
        a = silence.y;
    }

    if (a < 1.0)
        addRegion (juce::jmax (0.0, a - pre), 1.0);
}
