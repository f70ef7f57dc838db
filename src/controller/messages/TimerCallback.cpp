/*
 * Forwards timer ticks to a stored callable.
 */
#include "controller/messages/TimerCallback.h"

TimerCallback::TimerCallback (boost::function<void()> callbackToUse)
    : callback (std::move (callbackToUse))
{
    jassert (! callback.empty());
}

TimerCallback::~TimerCallback()
{
    // Stopped while callback still exists: members are destroyed before the juce::Timer base.
    stopTimer();
}

void TimerCallback::timerCallback()
{
    if (callback.empty())
    {
        stopTimer();
        return;
    }

    callback();
}
