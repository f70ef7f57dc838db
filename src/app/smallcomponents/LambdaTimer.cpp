#include "app/smallcomponents/LambdaTimer.h"

LambdaTimer::LambdaTimer (int milliseconds, std::function<void()> functionToRun)
    : function (std::move (functionToRun)),
      dueAt (juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds))
{
    startTimer (milliseconds);
}

LambdaTimer::~LambdaTimer()
{
    stopTimer();
}

void LambdaTimer::callOnce (int milliseconds, std::function<void()> functionToRun)
{
    auto* timer = new LambdaTimer (milliseconds, std::move (functionToRun));
    timer->deletesItself = true;
}

void LambdaTimer::timerCallback()
{
    // JUCE's timer thread may fire the first period early after it has been idle: wait out
    // the rest of the delay.
    const auto now = juce::Time::getMillisecondCounter();
    if ((juce::int32) (dueAt - now) > 0)
    {
        startTimer ((int) (dueAt - now));
        return;
    }

    stopTimer();

    // Read before the call: the function of an owned timer may delete its owner and the timer.
    const bool selfOwned = deletesItself;

    if (function != nullptr)
        function();

    if (selfOwned)
        delete this;
}
