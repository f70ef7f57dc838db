#include "foundation/threads/JuceThreadQueue.h"
#include "foundation/threads/ThreadPriority.h"

JuceThreadQueue::JuceThreadQueue (const juce::String& threadName, int priority)
    : juce::Thread (threadName)
{
    startThread (juceThreadPriority (priority));
}

JuceThreadQueue::~JuceThreadQueue()
{
    jassert (juce::Thread::getCurrentThreadId() != getThreadId());

    // The stop packet goes behind everything already queued, so all of it still runs in order.
    add (makePacket ([this] { stop(); }));
    close();
    waitForThreadToExit (-1);
}

void JuceThreadQueue::wake()
{
    notify();
}

void JuceThreadQueue::run()
{
    // Only the stop packet ends the loop, and only between batches: threadShouldExit is not
    // consulted, so a batch always runs to its end.
    while (! stopRequested)
    {
        wait (-1);
        runBatch();
    }
}
