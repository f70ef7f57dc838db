#pragma once

#include "QLJuce.h"

#include <functional>

/**
    A one-shot deferral: started at 150 ms by its constructor, it stops itself and calls its
    function once, never before the 150 ms have passed. The drag button defers the start of a conversion with it, so that a click
    shorter than that starts nothing (deleting the timer cancels the call). A timer made without
    a function logs an assertion when it fires and does nothing. Message thread only.
*/
class DelayTimer : private juce::Timer
{
public:
    static constexpr int delayMilliseconds = 150;

    explicit DelayTimer (std::function<void()> function);
    ~DelayTimer() override;

    bool isPending() const noexcept  { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::function<void()> function;
    double startedAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DelayTimer)
};
