/*
 * Opens a sound file once during construction, copies the reader's technical values into
 * metadataValues, and lets the factory turn a failed open into a null result.
 */
#include "scanning/gateway/JuceFormatMetadata.h"

#include "foundation/audio/QLMPEGAudioFormat.h"

std::unique_ptr<MetadataIO> JuceFormatMetadata::create (const juce::File& file, const juce::String& typeCode)
{
    auto io = std::make_unique<JuceFormatMetadata> (file, typeCode);
    if (! io->readable)
        return {};
    return io;
}

JuceFormatMetadata::JuceFormatMetadata (const juce::File& f, const juce::String& typeCode)
    : MetadataIO (f, typeCode)
{
    // The constructor cannot return failure, so the result is kept for create to check.
    readable = readAudioProperties();
}

bool JuceFormatMetadata::readAudioProperties()
{
    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // Leaving before the first setProperty means an unreadable file gets none of these values.
    if (reader == nullptr)
        return false;

    const auto sampleRate = (int) reader->sampleRate;
    metadataValues.setProperty ("SampleRate", sampleRate, nullptr);
    metadataValues.setProperty ("Channels", (int) reader->numChannels, nullptr);
    metadataValues.setProperty ("BitDepth", (int) reader->bitsPerSample, nullptr);
    metadataValues.setProperty ("TotalFrames", reader->lengthInSamples, nullptr);
    // The zero test prevents a division by zero, and the cast keeps fractions: 66150 frames at
    // 44100 give 1.5 seconds, not 1.
    if (sampleRate != 0 && reader->lengthInSamples != 0)
        metadataValues.setProperty ("_Time", (double) reader->lengthInSamples / sampleRate, nullptr);
    return true;
}
