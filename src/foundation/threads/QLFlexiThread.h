#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    Runs one function once on its own thread while the calling (message) thread keeps its message
    loop turning. The body receives the thread, so it can read threadShouldExit and set cancelled.
*/
class QLFlexiThread : public juce::Thread
{
public:
    explicit QLFlexiThread (const juce::String& threadName);
    ~QLFlexiThread() override;

    boost::function<void (QLFlexiThread*)> body;

    /** Set by the body when it gave up. */
    bool cancelled = false;

    /** Starts the thread and pumps the message loop in 5 ms slices until it ends; true unless the
        body set cancelled. */
    bool runAndWait();

    void run() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QLFlexiThread)
};
