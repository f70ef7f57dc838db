#pragma once

#include "QLJuce.h"

#include <boost/signals2.hpp>

#include <cmath>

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

    void start (int milliseconds = 50)
    {
        interval = milliseconds;
        startedAt = juce::Time::getMillisecondCounterHiRes();
        startTimer (milliseconds);
    }
    void stop()                          { stopTimer(); }
    bool isRunning() const noexcept      { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        // The framework's timer thread, waking late on a busy machine, can count time from
        // before the last restart: a callback before the pause has lasted waits out the rest.
        const auto waited = juce::Time::getMillisecondCounterHiRes() - startedAt;
        if (waited + 1.0 < interval)
        {
            startTimer (juce::jmax (1, (int) std::ceil (interval - waited)));
            return;
        }

        // Stopped before the signal so that a handler may start it again.
        stopTimer();
        fired();
    }

    int interval = 50;
    double startedAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE (QLBatchHelper)
};
