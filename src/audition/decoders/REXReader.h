#pragma once

#include "audition/decoders/QLAudioProcessorImpl.h"

#include <memory>

/**
    The decoder of REX loops: renders through a RexAudioSource on demand (stereo, 44.1 kHz,
    whatever the loop was made at) instead of decoding ahead, so fill does nothing and delivery
    renders straight from the source. Also the base of the decoder over in-memory sounds, which
    differs only in its source.
*/
class REXReader : public QLAudioProcessorImpl
{
public:
    REXReader() = default;
    ~REXReader() override;

    /** "no audio" when the loop renders nothing. */
    juce::String open (const juce::String& path) override;

    int getNumReady() override;
    bool fill (int) override  { return true; }
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    bool seek (juce::int64 frame, bool decoderOnly) override;

protected:
    std::unique_ptr<juce::PositionableAudioSource> source;
};
