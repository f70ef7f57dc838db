#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

/**
    The one-shot timer behind the results list's batched row fetching: every request for an
    uncached row restarts it, and `fired` is emitted once, on the message thread, when requests
    have paused for the interval. Owned by the results list model.
*/
class QLBatchHelper : private juce::Timer
{
public:
    QLBatchHelper() = default;
    ~QLBatchHelper() override  { stopTimer(); }

    boost::signals2::signal<void()> fired;

    void start (int milliseconds = 50)  { startTimer (milliseconds); }
    void stop()                          { stopTimer(); }
    bool isRunning() const noexcept      { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        // Stopped before the signal so that a handler may start it again.
        stopTimer();
        fired();
    }

    JUCE_DECLARE_NON_COPYABLE (QLBatchHelper)
};
