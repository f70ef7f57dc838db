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

QLAudioSampleBufferReader::~QLAudioSampleBufferReader() = default;

int QLAudioSampleBufferReader::getNumReady()
{
    if (looping)
        return (int) source->getTotalLength();
    return (int) endFrame.load() - (int) source->getNextReadPosition();
}

void QLAudioSampleBufferReader::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (source == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const auto n = std::min<juce::int64> (info.numSamples, endFrame.load() - source->getNextReadPosition());
    deliveredCount += (int) std::max<juce::int64> (0, n);
    remaining = endFrame.load() - readPosition.load();

    if (n <= 0)
    {
        endOfStream = true;
        finished = true;
        info.clearActiveBufferRegion();
        return;
    }

    source->getNextAudioBlock (info);
    readPosition = source->getNextReadPosition();
    framesDelivered += n;
}

bool QLAudioSampleBufferReader::seek (juce::int64 frame, bool decoderOnly)
{
    wrapped = false;
    source->setNextReadPosition (frame);
    if (! decoderOnly)
        readPosition = frame;
    return true;
}
