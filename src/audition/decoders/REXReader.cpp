/*
 * Playback pulls audio straight from a positionable source, whose read position decides how much
 * is left and when the end is reached. open sets the source and its length, seek moves it, and
 * each delivered block copies the new position back into readPosition.
 */
#include "audition/decoders/REXReader.h"

#include "metadata/rex/RexAudioSource.h"

REXReader::~REXReader() = default;

juce::String REXReader::open (const juce::String& path)
{
    source = std::make_unique<RexAudioSource> (juce::File (path));
    sampleRate = 44100;
    numChannels = 2;
    totalLength = source->getTotalLength();
    endFrame = totalLength;
    if (totalLength == 0)
        return "no audio";
    createRing();   // never read from: the loop renders on demand
    return {};
}

int REXReader::getNumReady()
{
    if (source == nullptr)
        return 0;
    if (looping)
        return (int) source->getTotalLength();
    return (int) endFrame.load() - (int) source->getNextReadPosition();
}

void REXReader::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (source == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // With endFrame 1000, a position of 900 and a 512-sample block, n is 100, so the counters grow
    // by 100.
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

bool REXReader::seek (juce::int64 frame, bool decoderOnly)
{
    wrapped = false;
    if (source != nullptr)
        source->setNextReadPosition (frame);
    // With decoderOnly, readPosition keeps its old value until the next rendered block overwrites
    // it.
    if (! decoderOnly)
        readPosition = frame;
    return true;
}
