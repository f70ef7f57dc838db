#pragma once

#include "QLJuce.h"

/**
    Renders a REX loop file on demand as stereo at 44.1 kHz. The REX library is a platform
    interface that the REX rendering work of the metadata subsystem provides; until then every
    loop has a length of 0, so the decoders report it as holding no audio. Header-only, so that
    the audition engine can use it before the metadata library exists.
*/
class RexAudioSource : public juce::PositionableAudioSource
{
public:
    explicit RexAudioSource (const juce::File& loopFile) : file (loopFile) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override  { info.clearActiveBufferRegion(); }
    void setNextReadPosition (juce::int64 frame) override  { position = frame; }
    juce::int64 getNextReadPosition() const override  { return position; }
    juce::int64 getTotalLength() const override  { return 0; }
    bool isLooping() const override  { return false; }

    const juce::File& getFile() const noexcept  { return file; }

private:
    juce::File file;
    juce::int64 position = 0;
};
