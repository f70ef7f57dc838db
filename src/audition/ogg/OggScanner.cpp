#include "audition/ogg/OggScanner.h"

#include "foundation/audio/QLMPEGAudioFormat.h"
#include "scanning/gateway/MetadataReaderHooks.h"

OggScanner::OggScanner (const juce::File& f, const juce::String& type)
    : MetadataIO (f, type)
{
    readAudioProperties();
}

void OggScanner::install()
{
    setMetadataReader ("OGG ", [] (const juce::File& file, const juce::String& type, bool, bool) -> std::unique_ptr<MetadataIO>
    {
        return std::make_unique<OggScanner> (file, type);
    });
}

bool OggScanner::readAudioProperties()
{
    if (! file.existsAsFile())
        return false;

    // Any standard format is accepted, so a file named .ogg that holds other audio still gets
    // its properties.
    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;

    // The rate is stored, and the duration computed, as a whole number of hertz.
    const auto sampleRate = (int) reader->sampleRate;
    metadataValues.setProperty ("SampleRate", sampleRate, nullptr);
    metadataValues.setProperty ("Channels", (int) reader->numChannels, nullptr);
    metadataValues.setProperty ("BitDepth", (int) reader->bitsPerSample, nullptr);
    metadataValues.setProperty ("TotalFrames", (juce::int64) reader->lengthInSamples, nullptr);
    if (sampleRate != 0 && reader->lengthInSamples != 0)
        metadataValues.setProperty ("_Time", (double) reader->lengthInSamples / sampleRate, nullptr);
    return true;
}
