/*
 * Decodes a file on a worker thread into a builder while a timer copies the growing result out for
 * display. startBuild, stopBuild and the destructor share one order: take the control lock, stop
 * the timer, wait for the worker, and then change what it used. Worker and timer meet in the
 * builder, under its own lock, and in the progress blocks, under the progress lock. The readToEnd
 * flag lets a tick announce the result once the worker has ended.
 */
#include "waveform/reader/QLWaveformThread.h"

#include "audition/decoders/QTAudioProcessor.h"
#include "audition/decoders/QTManager.h"
#include "audition/output/QLAudioSourceProcessor.h"
#include "foundation/files/FileNameHelpers.h"
#include "foundation/threads/ThreadPriority.h"
#include "platform/text/QLUTF8Text.h"
#include "transfer/conversion/SplitAudioSource.h"
#include "waveform/builder/QLWaveformBuilder.h"

#include <cmath>
#include <exception>

namespace
{
// Serialises the final copy of every build in the process, so that several builds finishing
// together do not all allocate their results at once.
juce::CriticalSection& waveformFinalCopyLock()
{
    static juce::CriticalSection lock;
    return lock;
}

constexpr int waveformTickMilliseconds = 200;
}

QLWaveformThread::QLWaveformThread()
    : juce::Thread ("WaveformThread"),
      builder (std::make_unique<QLWaveformBuilder>())
{
    builder->clear();
}

QLWaveformThread::~QLWaveformThread()
{
    const juce::ScopedLock cl (controlLock);
    stopTimer();
    stopThread (-1);
    // A build cut short gets one last tick by hand, so bytes not yet copied still reach
    // channelProgress. After stopBuild the decoder list is empty and that tick returns at once.
    if (! finished)
        timerCallback();
    builder.reset();
}

// Two bytes for each started block of 512 frames: 1000 frames give 2 blocks, so 4 bytes. Above
// 16,777,216 frames the float can round down: 16,777,217 gives 32,768 blocks, while the integer
// limit in run gives 32,769.
int QLWaveformThread::expectedBytes (juce::int64 frames)
{
    // Single precision, as the peers that share the stored overviews compute it.
    return 2 * (int) std::ceil ((float) frames * (1.0f / (float) framesPerBlock));
}

bool QLWaveformThread::startBuild (const juce::String& newPath, const juce::String& newCacheKey)
{
    const juce::ScopedLock cl (controlLock);
    stopTimer();
    stopThread (-1);

    decoders.clear();
    {
        const juce::ScopedLock nl (nameLock);
        path = newPath;
        cacheKey = newCacheKey;
    }
    {
        // bytesDelivered is an offset into these blocks, so both start again together; an old
        // offset would leave the start of the new blocks unfilled.
        const juce::ScopedLock pl (progressLock);
        progressBlocks.clear();
        bytesDelivered = 0;
    }
    finished = false;
    readToEnd = false;

    source = std::make_shared<SplitAudioSource>();
    auto addDecoder = [this] (const juce::String& memberPath)
    {
        auto decoder = QTManager::createProcessor (memberPath, false, 0);
        if (decoder == nullptr)
            return false;
        decoders.add (decoder.get());
        source->addSource (decoder.release());
        return true;
    };

    // URLs are never searched for siblings: that would touch the network once per candidate.
    const bool remote = path.startsWith ("http") || path.startsWith ("ftp");
    if (! remote && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
    {
        juce::StringArray members, channels;
        findSplitChannelSiblings (juce::File (path), members, channels);
        // The first member that fails to open ends the loop, and those already open are kept. If
        // none opened, the path itself is tried below.
        for (const auto& member : members)
            if (! addDecoder (member))
                break;
    }
    if (decoders.isEmpty() && path.isNotEmpty())
        addDecoder (path);
    if (decoders.isEmpty())
    {
        source.reset();
        return false;
    }

    // Both start under the control lock, thread first: a tick that found no running worker would
    // take the build as ended and stop the timer.
    startThread (juceThreadPriority (6));
    startTimer (waveformTickMilliseconds);
    return true;
}

void QLWaveformThread::stopBuild()
{
    const juce::ScopedLock cl (controlLock);
    stopTimer();
    stopThread (-1);
    // The list holds pointers to decoders the source owns, so it is emptied first. An empty list
    // also makes a later tick return at once.
    decoders.clear();
    source.reset();
}

juce::String QLWaveformThread::getPath() const
{
    const juce::ScopedLock nl (nameLock);
    return path;
}

juce::String QLWaveformThread::getCacheKey() const
{
    const juce::ScopedLock nl (nameLock);
    return cacheKey;
}

void QLWaveformThread::run()
{
    // startBuild, stopBuild and the destructor stop this thread before they touch the source or
    // the decoders, and the timer releases them only once it has returned.
    jassert (builder != nullptr && ! decoders.isEmpty());
    if (builder == nullptr || decoders.isEmpty() || source == nullptr)
        return;
    builder->clear();
    if (threadShouldExit())
        return;

    auto* first = decoders.getFirst();
    const int numChannels = source->getNumChannels();
    const juce::int64 totalFrames = first->getTotalLength();

    if (numChannels > 0 && totalFrames > 0)
    {
        const int size = expectedBytes (totalFrames);
        {
            const juce::ScopedLock pl (progressLock);
            for (int c = 0; c < numChannels; ++c)
            {
                Block block (new juce::MemoryBlock ((size_t) size, true));
                progressBlocks.add (block);
            }
        }

        const juce::int64 bufferLimit = (totalFrames + framesPerBlock - 1) / framesPerBlock;
        std::unique_ptr<QLAudioSourceProcessor> processor;
        try
        {
            const double rate = (double) first->getSampleRate();
            juce::AudioBuffer<float> buffer (numChannels, framesPerBlock);
            juce::MidiBuffer midi;
            processor = std::make_unique<QLAudioSourceProcessor> (source.get());
            processor->prepareToPlay (rate, framesPerBlock);

            for (juce::int64 buffers = 0;;)
            {
                processor->processBlock (buffer, midi);
                builder->processBlock (buffer);
                // Tested after the buffer is built, so a partial last one counts: 1000 frames give
                // a limit of (1000 + 511) / 512 = 2, and the second pass ends the loop.
                if (first->isFinished() || ++buffers >= bufferLimit)
                {
                    readToEnd = true;
                    break;
                }
                if (threadShouldExit())
                    break;
            }
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog ("Unhandled exception building the overview of " + path + ": " + QLUTF8Text::toString (e.what()));
            juce::JUCEApplicationBase::sendUnhandledException (&e, __FILE__, __LINE__);
        }
        catch (...)
        {
            juce::Logger::writeToLog ("Unhandled exception building the overview of " + path);
            juce::JUCEApplicationBase::sendUnhandledException (nullptr, __FILE__, __LINE__);
        }
        // The processor is declared outside the try block so that it is released after an
        // exception too; it is null when the exception came before it was made.
        if (processor != nullptr)
            processor->releaseResources();
    }

    if (threadShouldExit())
        return;

    Blocks result;
    {
        const juce::ScopedLock copyLock (waveformFinalCopyLock());
        result = copyBuilderChannels();
    }
    finished = true;
    // The slots run before this thread returns, and the tick waits for it to end, so buildFinished
    // comes after both signals.
    overviewBuilt (result, path, cacheKey);
    overviewReady (result, path);
}

QLWaveformThread::Blocks QLWaveformThread::copyBuilderChannels() const
{
    Blocks blocks;
    if (builder == nullptr)
        return blocks;
    const juce::ScopedLock bl (builder->getLock());
    // Channel 0 sets the size for every channel. MemoryBlock copies the bytes, so the result
    // outlasts the builder's next clear.
    const auto size = (size_t) builder->getChannelDataSize (0);
    for (int c = 0; c < builder->getNumChannels(); ++c)
        blocks.add (Block (new juce::MemoryBlock (builder->getChannelData (c), size)));
    return blocks;
}

void QLWaveformThread::timerCallback()
{
    const juce::ScopedLock cl (controlLock);
    if (decoders.isEmpty() || decoders.getFirst() == nullptr)
        return;

    // Read before the flags: once the worker has ended, it can no longer change them.
    const bool workerEnded = ! isThreadRunning();
    if (workerEnded && (readToEnd || decoders.getFirst()->isFinished()))
    {
        if (buildFinished)
            buildFinished (copyBuilderChannels(), path);
        stopTimer();
        deliverProgress();
        decoders.clear();
        source.reset();
        return;
    }

    deliverProgress();

    // A worker that returned without reading to the end (an exception cut decoding short) will
    // deliver nothing more: this was its last tick.
    if (workerEnded)
        stopTimer();
}

void QLWaveformThread::deliverProgress()
{
    if (builder == nullptr)
        return;
    const juce::ScopedTryLock bl (builder->getLock());
    if (! bl.isLocked())
        return;   // the worker is inside processBlock: try again on the next tick

    const int available = builder->getChannelDataSize (0);
    for (int i = 0; available > 0 && i < builder->getNumChannels(); ++i)
    {
        Block block;
        {
            const juce::ScopedLock pl (progressLock);
            if (i >= progressBlocks.size())
                continue;
            block = progressBlocks.getReference (i);
            if (available > bytesDelivered)
            {
                // Needed when expectedBytes rounded down. The data pointer is fetched after this,
                // as setSize may move the memory.
                if ((int) block->getSize() < available)
                    block->setSize ((size_t) available, true);
                // Just the new bytes are copied: with 100 delivered and 140 available, 40 bytes go
                // to offset 100.
                std::memcpy (static_cast<char*> (block->getData()) + bytesDelivered,
                             builder->getChannelData (i) + bytesDelivered,
                             (size_t) (available - bytesDelivered));
            }
        }
        if (channelProgress)
            channelProgress (block);
    }
    const juce::ScopedLock pl (progressLock);
    // Moved on after the loop, since all channels copy from the same offset; doing it inside would
    // make channel 1 skip the bytes channel 0 had just taken.
    bytesDelivered = available;
}
