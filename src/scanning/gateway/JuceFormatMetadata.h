#pragma once

#include "scanning/gateway/MetadataIO.h"

#include <memory>

/** The stand-in reader for sound types whose own reader is not installed (FLAC and MP3 until their
    readers land; WAV, AIFF and Ogg where the metadata and audition subsystems are not linked):
    the technical values of JUCE's audio format readers and nothing else. Made by QLAudioScanner. */
class JuceFormatMetadata : public MetadataIO
{
public:
    /** Null when no JUCE format can read the file. */
    static std::unique_ptr<MetadataIO> create (const juce::File& file, const juce::String& typeCode);

    JuceFormatMetadata (const juce::File& file, const juce::String& typeCode);

    bool readAudioProperties() override;
    void writeMetadata (bool, bool) override {}

private:
    bool readable = false;
};
