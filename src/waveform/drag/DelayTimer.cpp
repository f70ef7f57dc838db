#include "waveform/drag/DelayTimer.h"

#include <cmath>

DelayTimer::DelayTimer (std::function<void()> f)
    : function (std::move (f)), startedAt (juce::Time::getMillisecondCounterHiRes())
{
    startTimer (delayMilliseconds);
}

DelayTimer::~DelayTimer()
{
    stopTimer();
}

void DelayTimer::timerCallback()
{
    // The framework counts a timer started while another one is pending from that one's last
    // tick, so the first callback can come early: a timer that replaced a pending one would then
    // fire before its own delay and a short click would start what it should not.
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - startedAt;
    if (elapsed < (double) delayMilliseconds - 1.0)
    {
        startTimer (juce::jmax (1, (int) std::ceil ((double) delayMilliseconds - elapsed)));
        return;
    }

    stopTimer();

    // Calling an empty function would throw out of the timer callback and end the program.
    if (! function)
    {
        jassertfalse;
        juce::Logger::writeToLog ("DelayTimer fired without a function");
        return;
    }

    // The function may delete this timer (the drag button replaces its pending start), so it is
    // moved out first and nothing of this object is touched after the call.
    auto call = std::move (function);
    call();
}
