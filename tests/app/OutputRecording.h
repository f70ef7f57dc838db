#pragma once

#include "QLJuce.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// What the program played, as the Null device records it ("testOutputRecording": raw interleaved
// 32-bit float stereo at 48 kHz, every block it played), and the stepped sound whose frequency
// tells which part of it is heard.
namespace apptest::output
{
constexpr double outputRate = 48000.0;
constexpr int analysisWindow = 2400;   // 50 ms

/** Twelve seconds, mono, 48 kHz: second k is a sine of 200 x (k + 1) Hz, so the frequency of
    what is heard tells which second of the file it came from. */
inline bool writeSteppedSound (const juce::File& file)
{
    const int rate = 48000, seconds = 12;
    juce::AudioBuffer<float> buffer (1, rate * seconds);
    double phase = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double frequency = 200.0 * (i / rate + 1);
        phase += juce::MathConstants<double>::twoPi * frequency / rate;
        buffer.setSample (0, i, 0.5f * (float) std::sin (phase));
    }
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file),
                                                                                            rate, 1, 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** The Null device's recording: raw interleaved float stereo; read from its left channel. */
struct Recording
{
    juce::File file;

    juce::int64 numFrames() const  { return file.getSize() / (juce::int64) (2 * sizeof (float)); }

    std::vector<float> left (juce::int64 start, juce::int64 count) const
    {
        std::vector<float> samples;
        juce::FileInputStream in (file);
        if (in.failedToOpen() || start < 0 || ! in.setPosition (start * 2 * (juce::int64) sizeof (float)))
            return samples;
        std::vector<float> frame (2);
        for (juce::int64 i = 0; i < count && in.read (frame.data(), 2 * sizeof (float)) == 2 * sizeof (float); ++i)
            samples.push_back (frame[0]);
        return samples;
    }

    /** The first frame at or after `from` that is not silent; -1 when none is yet. */
    juce::int64 firstSounding (juce::int64 from) const
    {
        const auto samples = left (from, numFrames() - from);
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::abs (samples[i]) > 0.02f)
                return from + (juce::int64) i;
        return -1;
    }
};

/** Per 50 ms window of the samples: 0 when silent, else the frequency its zero crossings give. */
inline std::vector<double> windowFrequencies (const std::vector<float>& samples)
{
    std::vector<double> frequencies;
    for (size_t start = 0; start + analysisWindow <= samples.size(); start += analysisWindow)
    {
        int crossings = 0;
        float peak = 0.0f;
        for (size_t i = start; i < start + analysisWindow; ++i)
        {
            peak = std::max (peak, std::abs (samples[i]));
            if (i > start && (samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
                ++crossings;
        }
        frequencies.push_back (peak < 0.02f ? 0.0 : crossings * outputRate / (2.0 * analysisWindow));
    }
    return frequencies;
}

/** Which second of the stepped sound a frequency comes from; -1 for silence. */
inline int secondOf (double frequency)
{
    return frequency <= 0.0 ? -1 : juce::roundToInt (frequency / 200.0) - 1;
}

inline juce::String describe (const std::vector<double>& frequencies)
{
    juce::StringArray parts;
    for (auto f : frequencies)
        parts.add (juce::String (juce::roundToInt (f)));
    return parts.joinIntoString (" ");
}

}
