#include "waveform/reader/QLWaveformThread.h"

#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/threads/ThreadPriority.h"
#include "transfer/services/SplitAudioSource.h"
#include "waveform/builder/QLWaveformBuilder.h"

QLWaveformThread::QLWaveformThread()
    : juce::Thread ("waveformThread")
{
}

QLWaveformThread::~QLWaveformThread()
{
    stop();
}

void QLWaveformThread::stop()
{
    {
        const juce::ScopedLock cl (callbackLock);
        announcing = false;
    }
    stopTimer();
    stopThread (-1);
    const juce::ScopedLock sl (stateLock);
    source.reset();
    firstDecoder = nullptr;
}

bool QLWaveformThread::start (const juce::String& newLocation, const juce::String& newPath)
{
    stop();

    auto split = std::make_unique<SplitAudioSource>();
    QTAudioProcessor* first = nullptr;
    auto addDecoder = [&] (const juce::String& memberPath)
    {
        auto decoder = QTManager::createProcessor (memberPath, false, 0);
        if (decoder == nullptr || decoder->getNumChannels() == 0)
            return;
        if (first == nullptr)
            first = decoder.get();
        split->addSource (decoder.release());
    };

    const bool remote = newLocation.startsWith ("http") || newLocation.startsWith ("ftp");
    if (! remote && juce::File::isAbsolutePath (newLocation) && juce::File (newLocation).existsAsFile())
    {
        juce::StringArray members, channels;
        findSplitChannelSiblings (juce::File (newLocation), members, channels);
        for (const auto& member : members)
            addDecoder (member);
    }
    if (split->getNumSources() == 0 && newLocation.isNotEmpty())
        addDecoder (newLocation);
    if (first == nullptr)
        return false;

    {
        const juce::ScopedLock sl (stateLock);
        location = newLocation;
        path = newPath;
        firstDecoder = first;
        source = std::move (split);
        result.clear();
    }
    decodingEnded = false;
    {
        const juce::ScopedLock cl (callbackLock);
        announcing = true;
    }
    startThread (juceThreadPriority (6));
    startTimer (200);
    return true;
}

juce::String QLWaveformThread::currentPath() const
{
    const juce::ScopedLock sl (stateLock);
    return path;
}

juce::String QLWaveformThread::currentLocation() const
{
    const juce::ScopedLock sl (stateLock);
    return location;
}

void QLWaveformThread::run()
{
    juce::PositionableAudioSource* input = nullptr;
    QTAudioProcessor* first = nullptr;
    juce::String buildLocation, buildPath;
    {
        const juce::ScopedLock sl (stateLock);
        input = source.get();
        first = firstDecoder;
        buildLocation = location;
        buildPath = path;
    }
    if (input == nullptr || first == nullptr)
        return;

    QLWaveformBuilder builder;
    const int numChannels = juce::jmax (1, static_cast<SplitAudioSource*> (input)->getNumChannels());
    input->prepareToPlay (framesPerPair, (double) first->getSampleRate());
    juce::AudioBuffer<float> buffer (numChannels, framesPerPair);

    while (! first->isFinished())
    {
        if (threadShouldExit())
        {
            input->releaseResources();
            return;
        }
        input->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, framesPerPair));
        builder.processBlock (buffer);
    }
    input->releaseResources();

    // The background build keeps every pair: only uploads to the server are reduced.
    Blocks blocks;
    for (int c = 0; c < builder.getNumChannels(); ++c)
        blocks.add (Block (new juce::MemoryBlock (builder.getChannelData (c), (size_t) builder.getChannelDataSize (c))));

    {
        const juce::ScopedLock sl (stateLock);
        result = blocks;
    }
    if (channelHook)
        for (const auto& block : blocks)
            channelHook (block);
    store (blocks, buildLocation, buildPath);
    finished (blocks, buildLocation);
    decodingEnded = true;
}

void QLWaveformThread::timerCallback()
{
    if (! decodingEnded)
    {
        if (! isThreadRunning())
            stopTimer();    // stopped before its end: nothing to announce
        return;
    }
    stopTimer();
    const juce::ScopedLock cl (callbackLock);
    if (! announcing)
        return;
    announcing = false;
    Blocks blocks;
    juce::String buildLocation;
    {
        const juce::ScopedLock sl (stateLock);
        blocks = result;
        buildLocation = location;
    }
    if (completionHook)
        completionHook (blocks, buildLocation);
}
