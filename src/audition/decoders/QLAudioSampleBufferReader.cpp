/*
 * Presents a float buffer in memory as an opened sound and, for mono, copies the first channel
 * over the others after delivery.
 */
#include "audition/decoders/QLAudioSampleBufferReader.h"

#include "sampler/engine/loading/QLSampleBufferPositionableAudioSource.h"

QLAudioSampleBufferReader::QLAudioSampleBufferReader (std::shared_ptr<juce::AudioBuffer<float>> buffer, int rate)
{
    sampleRate = rate;
    numChannels = (juce::uint32) buffer->getNumChannels();
    totalLength = buffer->getNumSamples();
    endFrame = totalLength;
    mono = buffer->getNumChannels() == 1;
    // The move comes last because the lines above still read the buffer through this pointer.
    source = std::make_unique<QLSampleBufferPositionableAudioSource> (std::move (buffer));
}

void QLAudioSampleBufferReader::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    REXReader::getNextAudioBlock (info);
    if (mono)
        for (int c = 1; c < info.buffer->getNumChannels(); ++c)
            info.buffer->copyFrom (c, info.startSample, *info.buffer, 0, info.startSample, info.numSamples);
}
