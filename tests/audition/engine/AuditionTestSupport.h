#pragma once

#include "QLTestSupport.h"

#include "app/preferences/QLApplication.h"

#include <functional>

namespace auditiontest
{
using Generator = std::function<float (int channel, int frame)>;

/** A sine of the given frequency and amplitude on every channel. */
inline Generator sine (double rate, double frequency = 440.0, float amplitude = 0.5f)
{
    return [=] (int, int i) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate); };
}

/** Writes a file of the format chosen by the extension (.wav, .flac, .ogg); true on success. */
inline bool writeSound (const juce::File& file, int channels, double rate, int bits, int frames, const Generator& generator)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("flac"))     format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("ogg")) format = std::make_unique<juce::OggVorbisAudioFormat>();
    else                                    format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    const int quality = file.hasFileExtension ("ogg") ? 4 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, generator (c, i));
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** Encodes a WAV file with Debian's lame; with id3 an ID3v2 tag goes in front. */
inline bool encodeMp3 (const juce::File& wav, const juce::File& mp3, bool id3)
{
    juce::StringArray command { "lame", "--quiet", "-b", "128" };
    if (id3)
        command.addArray ({ "--id3v2-only", "--tt", "Tagged" });
    else
        command.add ("--noreplaygain");
    command.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });

    juce::ChildProcess process;
    if (! process.start (command))
        return false;
    process.waitForProcessToFinish (60000);
    return process.getExitCode() == 0 && mp3.existsAsFile();
}

/** Reads a whole source in blocks of the given size into a buffer of the given channels. */
inline juce::AudioBuffer<float> render (juce::AudioSource& source, int channels, int frames, int block = 512)
{
    juce::AudioBuffer<float> out (channels, frames);
    out.clear();
    juce::AudioBuffer<float> scratch (channels, block);
    for (int done = 0; done < frames; done += block)
    {
        const int n = juce::jmin (block, frames - done);
        scratch.clear();
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, 0, n));
        for (int c = 0; c < channels; ++c)
            out.copyFrom (c, done, scratch, c, 0, n);
    }
    return out;
}

/** A support folder of its own and the Null output for the lifetime of a test. */
class AuditionEnvironment
{
public:
    explicit AuditionEnvironment (const char* device = "Null")
    {
        QLApplication::setSupportFolderOverride (folder.get());
        application = QLApplication::getInstance();
        application->setPreference ("testOutputDevice", device);
    }

    ~AuditionEnvironment()
    {
        application = nullptr;
        QLApplication::setSupportFolderOverride ({});
    }

    qltest::TempFolder folder;
    QLApplication::Ptr application;
};
}
