#include "sampler/engine/slot/QLSlotAudioFile.h"

#include "foundation/audio/QLMPEGAudioFormat.h"

#include <limits>

namespace
{
/** What a sound read whole into a slot may hold: 64 channels, and 2^27 samples in all (half a
    gigabyte of floats, 23 minutes of stereo at 48 kHz). */
constexpr int slotStateMaxChannels = 64;
constexpr juce::uint64 slotStateMaxSamples = (juce::uint64) 1 << 27;
/** Frames one byte of a file can stand for: lossless silence packs a block of 4096 frames into
    a frame header of a few bytes. */
constexpr juce::uint64 slotStateMaxFramesPerByte = 4096;
}

bool QLSlotAudioFile::claimFits (const juce::AudioFormatReader& reader, juce::int64 sourceBytes)
{
    if (reader.lengthInSamples <= 0 || reader.numChannels == 0)
        return false;
    const auto frames = (juce::uint64) reader.lengthInSamples;
    const auto bytes = (juce::uint64) juce::jmax ((juce::int64) 1, sourceBytes);
    return reader.numChannels <= (unsigned int) slotStateMaxChannels && frames <= (juce::uint64) std::numeric_limits<int>::max()
           && frames * reader.numChannels <= slotStateMaxSamples && frames <= bytes * slotStateMaxFramesPerByte;
}

QLSharedAudio QLSlotAudioFile::read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    QLAudioFormats::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The length is the header's claim, which a few bytes can make gigabytes.
    if (reader == nullptr || ! claimFits (*reader, file.getSize()))
        return {};

    auto audio = std::make_shared<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (audio.get(), 0, audio->getNumSamples(), 0, true, true))
        return {};
    return audio;
}
