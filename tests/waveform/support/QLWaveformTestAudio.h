/*
 * Writes synthetic audio files: a function of channel and frame supplies the samples, which are
 * pulled in chunks and encoded as WAV or FLAC. The generators return such functions and ignore the
 * channel, so all channels come out alike. A separate guard redirects the support folder while it
 * lives.
 */
#pragma once

#include "QLJuce.h"

#include "app/preferences/QLApplication.h"

#include <cmath>
#include <functional>
#include <memory>

/** Audio fixtures the waveform and spectrum tests write into their temporary folders. */
namespace qlwavetest
{
/** Keeps the preferences model that decoding chains open inside a test folder. */
struct ScopedSupportFolder
{
    explicit ScopedSupportFolder (const juce::File& folder)  { QLApplication::setSupportFolderOverride (folder); }
    /* Sets an empty File, not the earlier override, so an outer guard stops applying once a nested
       one ends. */
    ~ScopedSupportFolder()                                   { QLApplication::setSupportFolderOverride ({}); }
};

using SampleFunction = std::function<float (int channel, juce::int64 frame)>;

/** Writes a 16-bit (or 24-bit) file in the format the extension names (".wav" or ".flac"). */
inline bool writeAudioFile (const juce::File& file, int numChannels, double rate, juce::int64 frames,
                            const SampleFunction& sample, int bits = 16)
{
    /* A JUCE output stream appends to an existing file, so old contents must go first. */
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) numChannels,
                                                                             bits, {}, 0));
    if (writer == nullptr)
        return false;
    /* The writer owns the stream only if it was created, hence the release after the null check. */
    stream.release();

    constexpr int chunk = 4096;
    juce::AudioBuffer<float> buffer (numChannels, chunk);
    for (juce::int64 done = 0; done < frames;)
    {
        const int n = (int) std::min<juce::int64> (chunk, frames - done);
        /* Samples are requested channel by channel within a chunk, so the function must not rely
           on rising frame numbers. */
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, sample (c, done + i));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
        done += n;
    }
    return true;
}

inline SampleFunction sine (double frequency, double rate, float level = 1.0f)
{
    return [=] (int, juce::int64 frame) { return level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) frame / rate); };
}

inline SampleFunction square (int period)
{
    /* An odd period has the longer low half: 5 gives two frames high, three low. */
    return [=] (int, juce::int64 frame) { return (frame % period) < period / 2 ? 1.0f : -1.0f; };
}

inline SampleFunction silence()
{
    return [] (int, juce::int64) { return 0.0f; };
}
}
