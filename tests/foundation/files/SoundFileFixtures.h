#pragma once

#include "QLJuce.h"

namespace qltest
{
/** Writes a mono 16-bit 48 kHz WAV file of the given length (a quiet ramp, so it is real audio). */
inline bool writeMonoWav (const juce::File& file, int numSamples)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();   // the writer owns it now
    juce::AudioBuffer<float> samples (1, juce::jmax (1, numSamples));

    for (int i = 0; i < samples.getNumSamples(); ++i)
        samples.setSample (0, i, 0.001f * (float) (i % 100));

    return writer->writeFromAudioSampleBuffer (samples, 0, numSamples);
}

/** Creates each named file (as a short WAV) in the folder. */
inline void writeMonoWavs (const juce::File& folder, const juce::StringArray& names, int numSamples = 480)
{
    for (const auto& name : names)
        writeMonoWav (folder.getChildFile (name), numSamples);
}

/** The names of the files in a folder, sorted. */
inline juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace qltest
