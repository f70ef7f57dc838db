#pragma once

#include "QLJuce.h"

#include <functional>

/** A timer that runs a function once, on the message thread, after a delay. Its owner keeps it;
    deleting it before it fires cancels the call, so the function may refer to the owner. */
class LambdaTimer : private juce::Timer
{
public:
    LambdaTimer (int milliseconds, std::function<void()> function);
    ~LambdaTimer() override;

    bool isPending() const noexcept  { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE (LambdaTimer)
};
