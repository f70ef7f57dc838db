/*
 * Plays a shared buffer from a movable read position, which both seeking and playback keep between
 * 0 and the total length.
 */
#include "sampler/engine/loading/QLSampleBufferPositionableAudioSource.h"

QLSampleBufferPositionableAudioSource::QLSampleBufferPositionableAudioSource (std::shared_ptr<juce::AudioBuffer<float>> b)
    : buffer (std::move (b))
{
}

juce::int64 QLSampleBufferPositionableAudioSource::getTotalLength() const
{
    return buffer != nullptr ? buffer->getNumSamples() : 0;
}

void QLSampleBufferPositionableAudioSource::setNextReadPosition (juce::int64 frame)
{
    // A seek beyond the end lands on the length, so the next block is silent; without a buffer the
    // position becomes 0.
    position = juce::jlimit<juce::int64> (0, getTotalLength(), frame);
}

void QLSampleBufferPositionableAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
    if (buffer == nullptr)
        return;

    // At the end the difference is 0, so the block stays cleared and the position stands still.
    const int n = (int) std::min<juce::int64> (info.numSamples, getTotalLength() - position);
    if (n <= 0)
        return;

    const int channels = juce::jmin (buffer->getNumChannels(), info.buffer->getNumChannels());
    for (int c = 0; c < channels; ++c)
        info.buffer->copyFrom (c, info.startSample, *buffer, c, (int) position, n);
    position += n;
}
