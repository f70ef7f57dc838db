#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <functional>
#include <memory>

class QLWaveformBuilder;
class QTAudioProcessor;
class SplitAudioSource;

/**
    The background overview build of one file: decodes the file (or its split-channel set) on the
    "WaveformThread" thread in 512-frame buffers through a QLWaveformBuilder. Owned by a
    QLWaveformReader, one per file it cannot load from a store.

    While it runs, a 200 ms timer on the message thread copies the bytes built so far into one
    block per channel, allocated at the final length and zero-filled, and hands each block to
    channelProgress, so the display can draw a growing waveform at its final scale. When decoding
    has ended, the worker emits overviewBuilt (for the cache) and then overviewReady, and the next
    tick calls buildFinished with a copy of the result. A build that is stopped (a new startBuild,
    stopBuild or destruction) emits no signal afterwards.

    Decoding stops at the first decoder's end of stream or after ceil(T / 512) buffers for a file
    of T frames, whichever comes first, so a decoder that never ends cannot grow the overview for
    ever.
*/
class QLWaveformThread : public juce::Thread,
                         private juce::Timer
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    static constexpr int framesPerBlock = 512;

    QLWaveformThread();
    ~QLWaveformThread() override;

    /** One call per channel on every tick on which the builder holds data (message thread). */
    std::function<void (Block)> channelProgress;
    /** (blocks, path) once the whole file has been read (message thread). */
    std::function<void (const Blocks&, const juce::String&)> buildFinished;

    /** (blocks, path, cache key), on the worker thread. */
    boost::signals2::signal<void (const Blocks&, const juce::String&, const juce::String&)> overviewBuilt;
    /** (blocks, path), on the worker thread right after overviewBuilt. */
    boost::signals2::signal<void (const Blocks&, const juce::String&)> overviewReady;

    /** Stops a build in progress, opens decoders for the path (its split-channel siblings first,
        unless it is a URL) and starts decoding. False, with nothing started and no callback to
        follow, when no decoder opens. */
    bool startBuild (const juce::String& path, const juce::String& cacheKey);

    /** Stops the build and drops its decoders without announcing anything more; owners call it
        before releasing the object from a thread other than the message thread. */
    void stopBuild();

    juce::String getPath() const;
    juce::String getCacheKey() const;

    /** Bytes per channel of a file of the given length once complete: 2 x ceil (frames / 512). */
    static int expectedBytes (juce::int64 frames);

private:
    void run() override;
    void timerCallback() override;
    void deliverProgress();
    Blocks copyBuilderChannels() const;

    juce::CriticalSection controlLock;
    // Only for the getters, which a signal's slot may call while the control lock is held by a
    // caller waiting for this very worker to stop. The worker reads the strings without it: they
    // change only while it is stopped.
    mutable juce::CriticalSection nameLock;
    juce::String path, cacheKey;
    std::unique_ptr<QLWaveformBuilder> builder;

    juce::CriticalSection progressLock;
    Blocks progressBlocks;
    juce::int32 bytesDelivered = 0;

    std::shared_ptr<SplitAudioSource> source;
    juce::Array<QTAudioProcessor*> decoders;   // owned by source; the first drives end detection
    std::atomic<bool> finished { false };
    // Set by run when it read the whole file (end of stream or the expected number of buffers);
    // a worker that returns without it (an exception) gets one last progress tick.
    std::atomic<bool> readToEnd { false };

    JUCE_DECLARE_NON_COPYABLE (QLWaveformThread)
};
