/*
 * Keeps decoder buffers filled from one background thread: run calls fillBuffer on the registered
 * decoders, last added first, and sleeps when none had work. add and remove change the list under
 * the lock that a whole pass holds. setPaused steers run through two atomic flags and, when
 * resuming, waits on an event for its answer.
 */
#include "audition/chain/BufferedReader.h"

#include "audition/decoders/QTAudioProcessor.h"

namespace
{
BufferedReader* qlBufferedReaderInstance = nullptr;
juce::CriticalSection qlBufferedReaderCreation;
bool qlBufferedReaderCreating = false;
}

BufferedReader::BufferedReader() : juce::Thread ("Audio Buffer Reader") {}

BufferedReader::~BufferedReader()
{
    // Waits without a timeout: run uses the list, its lock and the event, so it must have ended
    // before these members are destroyed.
    stopThread (-1);
    const juce::ScopedLock sl (qlBufferedReaderCreation);
    if (qlBufferedReaderInstance == this)
        qlBufferedReaderInstance = nullptr;
}

BufferedReader* BufferedReader::getInstance()
{
    const juce::ScopedLock sl (qlBufferedReaderCreation);
    if (qlBufferedReaderInstance == nullptr)
    {
        // The lock is re-entrant, so a constructor that called getInstance on this thread would
        // arrive here again; the flag catches that in debug builds.
        jassert (! qlBufferedReaderCreating);
        qlBufferedReaderCreating = true;
        qlBufferedReaderInstance = new BufferedReader();
        qlBufferedReaderCreating = false;
    }
    return qlBufferedReaderInstance;
}

BufferedReader* BufferedReader::getInstanceWithoutCreating()
{
    const juce::ScopedLock sl (qlBufferedReaderCreation);
    return qlBufferedReaderInstance;
}

void BufferedReader::add (QTAudioProcessor* decoder)
{
    {
        const juce::ScopedLock sl (lock);
        if (! decoders.contains (decoder))
        {
            decoders.add (decoder);
            paused = 0;
            acknowledgeRequested = 0;
            startThread();
        }
    }
    notify();
}

void BufferedReader::remove (QTAudioProcessor* decoder)
{
    const juce::ScopedLock sl (lock);
    decoders.removeAllInstancesOf (decoder);
}

void BufferedReader::setPaused (bool shouldPause)
{
    if (! isThreadRunning())
        return;

    paused = shouldPause ? 1 : 0;
    if (! shouldPause)
    {
        // Reset before the request is made, since a signal left by an earlier exit of run would
        // end the wait below at once.
        acknowledged.reset();
        acknowledgeRequested = 1;
        notify();
        acknowledged.wait (-1);
    }
}

void BufferedReader::run()
{
    while (! threadShouldExit())
    {
        bool didWork = false;
        {
            const juce::ScopedLock sl (lock);

            if (paused == 0)
            {
                for (int i = decoders.size(); --i >= 0;)
                {
                    if (threadShouldExit())
                    {
                        acknowledged.signal();   // nobody may wait for a pass that never ends
                        return;
                    }
                    if (decoders.getUnchecked (i)->fillBuffer())
                        didWork = true;
                }
            }

            if (acknowledgeRequested.exchange (0) != 0)
                acknowledged.signal();
        }

        // After a pass that filled something the next follows at once; otherwise notify or 500 ms
        // ends the sleep.
        if (! didWork)
            wait (500);
    }

    acknowledged.signal();
}
