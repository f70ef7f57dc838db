#include "audition/decoders/QLAudioSampleBufferReader.h"

#include "sampler/engine/services/QLSampleBufferPositionableAudioSource.h"

QLAudioSampleBufferReader::QLAudioSampleBufferReader (std::shared_ptr<juce::AudioBuffer<float>> buffer, int rate)
{
    sampleRate = rate;
    numChannels = (juce::uint32) buffer->getNumChannels();
    totalLength = buffer->getNumSamples();
    endFrame = totalLength;
    source = std::make_unique<QLSampleBufferPositionableAudioSource> (std::move (buffer));
}
