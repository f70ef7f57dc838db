#pragma once

#include "QLJuce.h"

#include <atomic>

class QTAudioProcessor;

/**
    The read-ahead thread "Audio Buffer Reader": keeps the rings of every buffered decoder full,
    so that the audio thread only copies. A process-wide singleton, created by the first buffered
    decoder's prepare and deleted at shutdown. Decoders join it at prepare and leave it at release
    (and in their destructor); every fill runs with the list lock held, so leaving waits until the
    current pass is over. The audio thread only wakes it (notify), never takes the lock.
*/
class BufferedReader : public juce::DeletedAtShutdown,
                       public juce::Thread
{
public:
    BufferedReader();
    ~BufferedReader() override;

    static BufferedReader* getInstance();
    static BufferedReader* getInstanceWithoutCreating();

    /** Adds the decoder unless present (then clears both flags and starts the thread) and wakes it. */
    void add (QTAudioProcessor* decoder);
    void remove (QTAudioProcessor* decoder);

    /** Only while the thread runs. Resuming waits until the thread has made one full pass. */
    void setPaused (bool shouldPause);

    void run() override;

private:
    juce::Array<QTAudioProcessor*> decoders;
    juce::CriticalSection lock;
    juce::WaitableEvent acknowledged;
    std::atomic<int> paused { 0 };
    std::atomic<int> acknowledgeRequested { 0 };

    JUCE_DECLARE_NON_COPYABLE (BufferedReader)
};
