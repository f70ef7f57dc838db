#include "app/LambdaTimer.h"

LambdaTimer::LambdaTimer (int milliseconds, std::function<void()> functionToRun)
    : function (std::move (functionToRun))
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
    stopTimer();

    // Read before the call: the function of an owned timer may delete its owner and the timer.
    const bool selfOwned = deletesItself;

    if (function != nullptr)
        function();

    if (selfOwned)
        delete this;
}
