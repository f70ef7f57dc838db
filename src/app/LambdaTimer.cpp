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

void LambdaTimer::timerCallback()
{
    stopTimer();

    if (function != nullptr)
        function();
}
