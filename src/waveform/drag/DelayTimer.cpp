#include "waveform/drag/DelayTimer.h"

DelayTimer::DelayTimer (std::function<void()> f)
    : function (std::move (f))
{
    startTimer (delayMilliseconds);
}

DelayTimer::~DelayTimer()
{
    stopTimer();
}

void DelayTimer::timerCallback()
{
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
