#pragma once

#include "foundation/threads/ThreadQueue.h"

/**
    A ThreadQueue with its own juce::Thread as the consumer. Destroying it runs everything queued
    before the destructor, in order, and returns only after the thread has ended.
*/
class JuceThreadQueue : public ThreadQueue,
                        public juce::Thread
{
public:
    JuceThreadQueue (const juce::String& threadName, int priority);
    ~JuceThreadQueue() override;

    /** Appends a bound call (boost::bind result or any callable) as a packet. */
    template <typename BoundCall>
    void addCall (BoundCall call)  { add (makePacket (std::move (call))); }

protected:
    void wake() override;
    void run() override;

private:
    void stop()  { stopRequested = true; }

    // Written only by the stop packet on the worker and read only there.
    bool stopRequested = false;

    JUCE_DECLARE_NON_COPYABLE (JuceThreadQueue)
};
