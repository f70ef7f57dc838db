#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <atomic>
#include <functional>
#include <memory>

class QTAudioProcessor;

/**
    The background overview build of one file: decodes the file (or its split-channel set) on its
    own thread in 512-frame blocks through a QLWaveformBuilder and hands the finished channel
    blocks on. Owned by a QLWaveformReader, one per build.

    The store and finished signals are emitted on the build thread, store first; the completion
    hook runs on the message thread from a 200 ms timer once decoding has ended. A build stopped
    before its end announces nothing.
*/
class QLWaveformThread : public juce::Thread,
                         private juce::Timer
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    QLWaveformThread();
    ~QLWaveformThread() override;

    std::function<void (Block)> channelHook;
    std::function<void (const Blocks&, const juce::String&)> completionHook;

    /** (blocks, location, path) */
    boost::signals2::signal<void (const Blocks&, const juce::String&, const juce::String&)> store;
    /** (blocks, location) */
    boost::signals2::signal<void (const Blocks&, const juce::String&)> finished;

    /** Stops a previous run, opens decoders for the location and starts decoding; false when
        nothing opens. */
    bool start (const juce::String& location, const juce::String& path);
    void stop();

    juce::String currentPath() const;
    juce::String currentLocation() const;

    static constexpr int framesPerPair = 512;

private:
    void run() override;
    void timerCallback() override;

    juce::String location, path;
    mutable juce::CriticalSection stateLock;
    std::unique_ptr<juce::PositionableAudioSource> source;
    QTAudioProcessor* firstDecoder = nullptr;
    Blocks result;
    std::atomic<bool> decodingEnded { false };

    // Held while the completion hook runs on the message thread, so that stopping (and then
    // deleting) the build from another thread waits for a callback in progress.
    juce::CriticalSection callbackLock;
    bool announcing = false;

    JUCE_DECLARE_NON_COPYABLE (QLWaveformThread)
};
