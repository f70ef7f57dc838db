#pragma once

#include "scanning/gateway/MetadataIO.h"

/** The metadata reader of Ogg Vorbis files: the stream's audio properties through JUCE's Ogg
    Vorbis reader. It writes nothing. install() makes the gateway use it for the type "OGG "; the
    application calls it once at start-up. */
class OggScanner : public MetadataIO
{
public:
    OggScanner (const juce::File& file, const juce::String& fileType);

    static void install();

    bool readAudioProperties() override;
    void writeMetadata (bool, bool) override {}
};
