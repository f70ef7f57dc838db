/*
 * Copies a borrowed buffer out block by block, with position carrying the place from one call to
 * the next.
 */
#include "sampler/engine/loading/QLSampleBufferAudioSource.h"

void QLSampleBufferAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    jassert (buffer != nullptr);
    if (buffer == nullptr)
        return;

    info.clearActiveBufferRegion();

    const juce::int64 left = (juce::int64) buffer->getNumSamples() - position;
    // With 1000 frames, position 900 and a request for 256, 100 frames are copied and the other
    // 156 stay silent.
    const int count = (int) juce::jmin ((juce::int64) info.numSamples, left);
    if (count <= 0)
        return;

    const int channels = juce::jmin (buffer->getNumChannels(), info.buffer->getNumChannels());
    for (int c = 0; c < channels; ++c)
        info.buffer->copyFrom (c, info.startSample, *buffer, c, (int) position, count);
    position += count;
}
